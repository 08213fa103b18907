/*
 * Checks TIniFile against files in a fresh temporary folder per test: how values are read (section
 * and key names match without regard to case, integers in decimal or hex with the default for
 * anything else, trimmed text, a skipped byte-order mark), that every written value reads back as
 * written, and that UpdateFile changes only what was written while keeping the other lines in
 * order. A saved file ends up with mode 0600 and no other entry beside it in the folder. A write
 * that fails raises EIniFileException with "Unable to write to" and the path, and leaves the old
 * text. The failing writes run in a forked child, whose exception message comes back through a
 * pipe.
 */
#include "base/ozkIniFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/ozkText.h"

namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX inside the buffer it is given, so afterwards the string
    // holds the new folder's real name; a null result stops the test before FDir is set.
    std::string tmpl = (fs::temp_directory_path() / "ozk-ini-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    FDir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // The read-only folder test sets the folder to 0555; adding the owner's rights first lets
    // remove_all delete its entries, and the error_code overloads keep a failing clean-up from
    // throwing out of TearDown.
    fs::permissions(FDir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(FDir, ec);
  }
  std::string PathOf(const std::string& aName) const { return (FDir / aName).string(); }
  std::u16string Write(const std::string& aName, const std::string& aText) const {
    // The temporary stream is flushed and closed at the end of this statement, so the whole text
    // is on disk before a TIniFile opens the returned path; binary mode keeps "\r\n" and
    // byte-order-mark bytes exactly as given.
    std::ofstream(PathOf(aName), std::ios::binary) << aText;
    return UTF8ToUTF16(PathOf(aName));
  }
  std::string Contents(const std::string& aName) const {
    std::ifstream f(PathOf(aName), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Entries come in the folder's own order; the tests compare against a single name, so any file
  // left next to the INI file makes them fail.
  std::vector<std::string> Names() const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(FDir)) r.push_back(e.path().filename().string());
    return r;
  }
  fs::path FDir;
};

// Runs aBody in a forked child after aPrepare; returns the message of the EIniFileException it
// raised, "<no exception>" when it raised none. The child is how a test gets a failing write
// even when the suite runs as root.
std::string MessageInChild(const std::function<void()>& aPrepare,
                           const std::function<void()>& aBody) {
  int p[2];
  // The child writes its message to p[1]; the parent closes its own copy of that end below, so
  // read() sees end of file once the child has exited.
  if (::pipe(p) != 0) return "<pipe failed>";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(p[0]);
    // Whatever aPrepare changes (user, signal handling, file-size limit) holds in the child only,
    // never in the test process.
    aPrepare();
    std::string msg = "<no exception>";
    try {
      aBody();
    } catch (const EIniFileException& e) {
      msg = e.what();
    } catch (...) {
      // Any other exception yields a text that no expected message equals, so the test fails and
      // shows it.
      msg = "<other exception>";
    }
    (void)!::write(p[1], msg.data(), msg.size());
    ::_exit(0);
  }
  ::close(p[1]);
  // The message is collected in pieces of up to 512 bytes until end of file; a child that ends
  // before writing, as aPrepare's _exit(1) does, gives an empty string.
  std::string r;
  char buf[512];
  ssize_t n;
  while ((n = ::read(p[0], buf, sizeof buf)) > 0) r.append(buf, static_cast<size_t>(n));
  ::close(p[0]);
  // The child is reaped so that no zombie remains; its exit status is not looked at, and the
  // message alone is the result.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return r;
}

TEST_F(IniFileTest, ReadingRules) {
  // The UTF-8 byte-order mark is skipped, so the comment line that follows is an ordinary line
  // ahead of any header.
  TIniFile ini(Write("a.ini", "\xEF\xBB\xBF; comment=not a key\n"
                              "[Sec]\n"
                              "hex=0x2\n"
                              "HEXUP=0X1f\n"
                              "hexbare=0x\n"
                              "hexbad=0xZZ\n"
                              "hexneg=0xFFFFFFFF\n"
                              "hexbig=0x100000000\n"
                              "neg=-1\n"
                              "huge=99999999999\n"
                              "seven=7\n"
                              "yes=yes\n"
                              "empty=\n"
                              "  spaced  =  some value  \r\n"
                              "eq=a=b\n"
                              "[other]\n"
                              "hex=5\n"));
  // Each row gives key, default and expected value: "0X1f" gives 31; "0x", "0xZZ", "0x100000000",
  // "99999999999" and "some value" give the default 9; "0xFFFFFFFF" gives -1, its 32-bit pattern
  // read as signed.
  struct {
    const char16_t* key;
    int def;
    int want;
  } ints[] = {{u"hex", 9, 2},     {u"hexup", 9, 31},  {u"hexbare", 9, 9}, {u"hexbad", 9, 9},
              {u"hexneg", 9, -1}, {u"hexbig", 9, 9},  {u"neg", 9, -1},    {u"huge", 9, 9},
              {u"empty", 9, 9},   {u"missing", 9, 9}, {u"spaced", 9, 9}};
  // The section is asked for as "SEC" while the file says "[Sec]", and "hexup" finds "HEXUP":
  // names match regardless of case.
  for (const auto& c : ints)
    EXPECT_EQ(ini.ReadInteger(u"SEC", c.key, c.def), c.want) << UTF16ToUTF8(c.key);
  // A nonzero number reads as true; "yes" is not a number, so whichever default is passed comes
  // back.
  EXPECT_TRUE(ini.ReadBool(u"sec", u"seven", false));
  EXPECT_FALSE(ini.ReadBool(u"sec", u"yes", false));
  EXPECT_TRUE(ini.ReadBool(u"sec", u"yes", true));
  EXPECT_FALSE(ini.ReadBool(u"sec", u"empty", false));

  // An empty value still exists, so ReadString returns "" rather than the default, unlike
  // ReadInteger above.
  EXPECT_EQ(ini.ReadString(u"sec", u"empty", u"def"), u"");
  EXPECT_EQ(ini.ReadString(u"sec", u"missing", u"def"), u"def");
  // Blanks around the key and the value are trimmed, and the "\r" of the CRLF line is dropped.
  EXPECT_EQ(ini.ReadString(u"sec", u"SPACED", u""), u"some value");
  // Only the first '=' separates the key from the value.
  EXPECT_EQ(ini.ReadString(u"sec", u"eq", u""), u"a=b");
  // The same key in another section is a separate value.
  EXPECT_EQ(ini.ReadInteger(u"other", u"hex", 0), 5);
  // Lines ahead of the first header belong to no section.
  EXPECT_FALSE(ini.ValueExists(u"", u"; comment"));
  EXPECT_FALSE(ini.SectionExists(u"nosuch"));
}

// Values were cut at 2,047 characters when read, so long instructions were lost and saved back
// cut; both the plain and the quoted form must read back whole.
TEST_F(IniFileTest, LongValuesReadBackWhole) {
  // 3000 'v', then é (two bytes in UTF-8) and "end": 3004 characters after decoding, compared
  // whole.
  const std::string big = std::string(3000, 'v') + "\u00e9end";
  TIniFile ini(Write("a.ini", "[s]\nk=" + big + "\n"));
  EXPECT_EQ(ini.ReadString(u"s", u"k", u""), UTF8ToUTF16(big));
  const std::u16string lines = std::u16string(2500, u'w') + u"\r\nsecond line";
  // The CRLF makes this value take the quoted form, here with more than 2,500 characters before
  // the break.
  ini.WriteString(u"s", u"q", lines);
  ini.UpdateFile();
  // A fresh TIniFile reads the saved file, so this checks what reached the disk rather than the
  // object's own copy.
  EXPECT_EQ(TIniFile(ini.FileName()).ReadString(u"s", u"q", u""), lines);
}

TEST_F(IniFileTest, MissingOrUnreadableFileReadsEmpty) {
  TIniFile missing(UTF8ToUTF16(PathOf("none.ini")));
  EXPECT_EQ(missing.ReadString(u"s", u"k", u"d"), u"d");
  // A folder named like an INI file cannot be read as one; it reads as empty, and constructing the
  // TIniFile does not throw.
  fs::create_directory(FDir / "dir.ini");
  TIniFile dir(UTF8ToUTF16(PathOf("dir.ini")));
  EXPECT_FALSE(dir.SectionExists(u"s"));
}

TEST_F(IniFileTest, EveryValueReadsBackAsWritten) {
  // The values cover what the written form has to protect: line breaks of each kind, blanks at
  // either end, quotes, backslashes, brackets, '=', the empty string and non-ASCII text.
  const std::u16string values[] = {u"plain text",
                                   u"",
                                   u"line one\r\nline two\r\n",
                                   u"lf\nonly",
                                   u"cr\ronly",
                                   u"\r\n",
                                   u" leading space",
                                   u"trailing tab\t",
                                   u"\"quoted\"",
                                   u"\"",
                                   u"back\\slash \\n not a break",
                                   u"\"\\r\"",
                                   u"[not a section]",
                                   u"k=v",
                                   u"caf\u00e9 \u65e5\u672c"};
  std::u16string file = UTF8ToUTF16(PathOf("rt.ini"));
  {
    TIniFile ini(file);
    for (size_t i = 0; i < std::size(values); ++i)
      ini.WriteString(u"S", u"K" + IntToStr(static_cast<int64_t>(i)), values[i]);
    ini.UpdateFile();
  }
  TIniFile back(file);
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(back.ReadString(u"s", u"k" + IntToStr(static_cast<int64_t>(i)), u"<missing>"),
              values[i])
        << i;
  // One line per key: a value never spills onto a line of its own.
  std::string text = Contents("rt.ini");
  // One header line plus one line per value gives 16 newlines for the 15 values, so no line break
  // inside a value reaches the file.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + static_cast<long>(std::size(values)));
  EXPECT_NE(text.find("\nK0=plain text\n"), std::string::npos);
  // A value with line breaks is written in quotes, with "\r" and "\n" spelled as escapes.
  EXPECT_NE(text.find("\nK2=\"line one\\r\\nline two\\r\\n\"\n"), std::string::npos);
  // This value has no line break, quote or edge blank, so it is written plain and its backslashes
  // stay literal, which matches how a plain value is read in the next test.
  EXPECT_NE(text.find("\nK10=back\\slash \\n not a break\n"), std::string::npos);
}

TEST_F(IniFileTest, HandWrittenPlainValueReadsAsItStands) {
  TIniFile ini(Write("h.ini", "[s]\npath=C:\\new\\temp\nhalf=\"open\n"));
  // Backslashes in an unquoted value are not escapes, and a quote with no closing quote is kept as
  // text.
  EXPECT_EQ(ini.ReadString(u"s", u"path", u""), u"C:\\new\\temp");
  EXPECT_EQ(ini.ReadString(u"s", u"half", u""), u"\"open");
}

// A first line that begins with U+FEFF (after the mark itself, or after blanks that a pair's key
// loses) kept that character when written back at the start of the file, where the next read
// skipped it as a byte-order mark: "\uFEFF[S]", no header when read, became the section "S".
TEST_F(IniFileTest, LeadingFeffStaysPartOfTheFirstLineWhenWrittenBack) {
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"double mark before a header", "\xEF\xBB\xBF\xEF\xBB\xBF[S]\nk=1\n"},
      {"blanks and U+FEFF before a pair's key", "  \xEF\xBB\xBF[S]=1\nk=2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::u16string file = Write("feff.ini", c.Text);
    const TIniFile before(file);
    // The first mark is skipped and the second U+FEFF begins the line, so "[S]" is no header; in
    // the second case the line starts with blanks, and the key loses them to become U+FEFF
    // followed by "[S]".
    ASSERT_FALSE(before.SectionExists(u"S"));
    // UpdateFile works on a const object, so the text is written back with nothing changed.
    before.UpdateFile();
    const TIniFile after(file);
    EXPECT_FALSE(after.SectionExists(u"S"));
    EXPECT_EQ(after.ReadString(u"S", u"k", u"-"), u"-");
    // The first six bytes are the mark written because the text begins with U+FEFF, then that
    // character itself, so the next read again skips only one.
    EXPECT_EQ(Contents("feff.ini").substr(0, 6), "\xEF\xBB\xBF\xEF\xBB\xBF");
  }
  // A text that does not begin with U+FEFF is written without a mark.
  TIniFile plain(Write("plain.ini", "\xEF\xBB\xBF[S]\nk=1\n"));
  plain.UpdateFile();
  // The input's mark was skipped on reading and the text now begins with "[", so no mark is
  // written.
  EXPECT_EQ(Contents("plain.ini"), "[S]\nk=1\n");
}

TEST_F(IniFileTest, UpdateKeepsOtherLinesAndOrder) {
  std::u16string file = Write("k.ini", "; top comment\n"
                                       "[A]\n"
                                       "x=1\n"
                                       "\n"
                                       "; about B\n"
                                       "[B]\n"
                                       "y=2\n");
  TIniFile ini(file);
  ini.WriteInteger(u"a", u"X", 10); // replaces in place, the stored key name kept
  // A new key in an existing section goes right after that section's last pair, ahead of the blank
  // line and the comment that precede [B].
  ini.WriteString(u"A", u"new", u"n");
  // A section that does not exist yet is appended at the end after a blank line; true is stored as
  // 1.
  ini.WriteBool(u"C", u"flag", true);
  ini.WriteString(u"B", u"gone", u"g");
  // Deleting matches names without regard to case, so the key just written leaves no trace, and
  // deleting an absent key changes nothing.
  ini.DeleteKey(u"b", u"GONE");
  ini.DeleteKey(u"b", u"absent");
  ini.UpdateFile();
  EXPECT_EQ(Contents("k.ini"), "; top comment\n"
                               "[A]\n"
                               "x=10\n"
                               "new=n\n"
                               "\n"
                               "; about B\n"
                               "[B]\n"
                               "y=2\n"
                               "\n"
                               "[C]\n"
                               "flag=1\n");
}

TEST_F(IniFileTest, WrittenFileIsPrivateAndNoTemporaryRemains) {
  std::u16string file = Write("p.ini", "[s]\nk=old\n");
  ::chmod(PathOf("p.ini").c_str(), 0644);
  TIniFile ini(file);
  ini.WriteString(u"s", u"k", u"secret");
  ini.UpdateFile();
  struct stat st {};
  ASSERT_EQ(::stat(PathOf("p.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file or other entry is left beside the result.
  EXPECT_EQ(Names(), std::vector<std::string>{"p.ini"});
  EXPECT_EQ(Contents("p.ini"), "[s]\nk=secret\n");
}

TEST_F(IniFileTest, WriteIntoReadOnlyFolderKeepsOldFile) {
  std::u16string file = Write("r.ini", "[s]\nk=old\n");
  ::chmod(FDir.c_str(), 0555);
  std::string msg = MessageInChild(
      [] {
        // Root ignores folder permissions: write as an unprivileged user instead.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
      },
      [&] {
        TIniFile ini(file);
        ini.WriteString(u"s", u"k", u"new");
        ini.UpdateFile();
      });
  // The message is "Unable to write to " followed by the path in UTF-8.
  EXPECT_EQ(msg, "Unable to write to " + PathOf("r.ini"));
  ::chmod(FDir.c_str(), 0755);
  // The old text is intact, and Names shows nothing else was left in the folder.
  EXPECT_EQ(Contents("r.ini"), "[s]\nk=old\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"r.ini"});
}

TEST_F(IniFileTest, WriteFailingMidwayKeepsOldFileAndLeavesNoTemporary) {
  std::u16string file = Write("m.ini", "[s]\nk=old\n");
  std::string msg = MessageInChild(
      [] {
        // A file-size limit makes write() fail with EFBIG part of the way through.
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both 1024 bytes, while the 4096-character value makes the new
        // text larger than that, so the write stops partway.
        struct rlimit lim {
          1024, 1024
        };
        ::setrlimit(RLIMIT_FSIZE, &lim);
      },
      [&] {
        TIniFile ini(file);
        ini.WriteString(u"s", u"k", std::u16string(4096, u'x'));
        ini.UpdateFile();
      });
  EXPECT_EQ(msg, "Unable to write to " + PathOf("m.ini"));
  // The old file keeps its text, and the partly written data appears nowhere in the folder.
  EXPECT_EQ(Contents("m.ini"), "[s]\nk=old\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"m.ini"});
}

} // namespace
