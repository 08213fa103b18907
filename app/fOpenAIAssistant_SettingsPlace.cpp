// The settings file's place in the user's configuration folder and the one-time move of a file
// that was kept next to the executable.
#include "app/fOpenAIAssistant_SettingsPlace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ozkText.h"

namespace {

std::u16string FailedAt(const char* aWhat, const std::string& aPath, int aErrno) {
  return UTF8ToUTF16(std::string(aWhat) + " " + aPath + ": " + std::strerror(aErrno));
}

// Reads the whole file aPath into aBytes; false (errno set) when it cannot be read.
bool ReadAllBytes(const std::string& aPath, std::string& aBytes) {
  // O_CLOEXEC keeps the descriptor from being inherited by any program this process later starts.
  const int fd = ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  aBytes.clear();
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal before it got data is retried, not reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, and the caller builds its message from errno, so the read's error
      // is put back after closing.
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    // End of file; an empty file gives true with empty aBytes.
    if (n == 0) break;
    aBytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// Loops because write may take only part of the bytes; a result of zero counts as failure, so the
// loop cannot spin without progress.
bool WriteAll(int aFd, const std::string& aBytes) {
  size_t done = 0;
  while (done < aBytes.size()) {
    const ssize_t n = ::write(aFd, aBytes.data() + done, aBytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

} // namespace

// Example: aConfigHome "cfg" (relative) and aHome "/home/u/" give
// "/home/u/.config/ozk-assistant/ozk-assistant.ini", the trailing slash stripped; aConfigHome
// "/cfg//" gives "/cfg/ozk-assistant/ozk-assistant.ini".
std::u16string UserSettingsFileName(const char* aConfigHome, const char* aHome) {
  // A relative XDG_CONFIG_HOME is to be ignored (the base-directory rules).
  const bool fromConfigHome = aConfigHome && aConfigHome[0] == '/';
  if (!fromConfigHome && !(aHome && aHome[0] != '\0')) return std::u16string();
  std::string folder = fromConfigHome ? aConfigHome : aHome;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (!fromConfigHome) folder += "/.config";
  return UTF8ToUTF16(folder) + u"/ozk-assistant/ozk-assistant.ini";
}

std::u16string MakeSettingsFolder(const std::u16string& aFileName) {
  const std::filesystem::path folder = std::filesystem::path(UTF16ToUTF8(aFileName)).parent_path();
  // A bare file name has no folder to make, which counts as success.
  if (folder.empty()) return std::u16string();
  // Parents first, so that each folder this makes gets its own mode.
  std::filesystem::path partial;
  // For "/a/b" the parts are "/", "a", "b"; mkdir of an existing part fails with EEXIST, which is
  // ignored, and that folder keeps its mode.
  for (const std::filesystem::path& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), S_IRWXU) != 0 && errno != EEXIST)
      return FailedAt("Unable to make the settings folder", partial.string(), errno);
  }
  // EEXIST also comes from a plain file of that name, so the last folder is checked to be a
  // directory.
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    return FailedAt("Unable to make the settings folder", folder.string(), errno);
  if (!S_ISDIR(st.st_mode))
    return FailedAt("Unable to make the settings folder", folder.string(), ENOTDIR);
  return std::u16string();
}

TSettingsMigration MigrateSettingsFile(const std::u16string& aOldPath,
                                       const std::u16string& aNewPath, std::u16string& aError) {
  aError.clear();
  const std::string oldPath = UTF16ToUTF8(aOldPath);
  const std::string newPath = UTF16ToUTF8(aNewPath);
  struct stat st {};
  if (oldPath.empty() || oldPath == newPath) return smNothingToMove;
  // lstat, so any entry at the new name, even a dangling symbolic link, means there is nothing to
  // move.
  if (::lstat(newPath.c_str(), &st) == 0) return smNothingToMove;
  if (::stat(oldPath.c_str(), &st) != 0) {
    if (errno == ENOENT) return smNothingToMove;
    aError = FailedAt("Unable to read the settings file", oldPath, errno);
    return smFailed;
  }

  std::string bytes;
  if (!ReadAllBytes(oldPath, bytes)) {
    aError = FailedAt("Unable to read the settings file", oldPath, errno);
    return smFailed;
  }
  const std::filesystem::path target(newPath);
  // The temporary file sits in the target folder, so that link stays on one file system; mkostemp
  // replaces the X's in tmp in place.
  std::string tmp =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    aError = FailedAt("Unable to write to", newPath, errno);
    return smFailed;
  }
  // The mode is set before any byte is written, and fsync puts the data on disk before the name
  // appears; errno is kept before close can change it.
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int error = errno;
  ok = (::close(fd) == 0) && ok;
  // No rename over a file that appeared meanwhile: link fails when the name exists.
  if (ok) {
    // Whether link succeeds or fails, the temporary name is removed next, so only aNewPath or
    // nothing is left.
    ok = ::link(tmp.c_str(), newPath.c_str()) == 0;
    error = errno;
  }
  ::unlink(tmp.c_str());
  if (!ok) {
    aError = FailedAt("Unable to write to", newPath, error);
    return smFailed;
  }
  // Syncing the folder makes the new entry durable; a failure here is not reported.
  const int dfd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  // The old file goes only after the new one is on disk.
  if (::unlink(oldPath.c_str()) != 0) {
    aError = FailedAt("Unable to remove the old settings file", oldPath, errno) +
             u" (the settings are read from " + aNewPath + u" now)";
    return smOldLeft;
  }
  return smMoved;
}

std::u16string SettingsFileInUse(const std::u16string& aOldFile, const std::u16string& aUserFile,
                                 std::u16string& aProblem) {
  aProblem.clear();
  if (aUserFile.empty()) return aOldFile;
  aProblem = MakeSettingsFolder(aUserFile);
  if (!aProblem.empty()) return aOldFile;
  // smOldLeft still switches to aUserFile, with aProblem holding the warning.
  if (MigrateSettingsFile(aOldFile, aUserFile, aProblem) == smFailed) return aOldFile;
  return aUserFile;
}
