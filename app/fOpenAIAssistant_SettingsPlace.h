// Where the window's settings file lives: in the user's configuration folder
// ($XDG_CONFIG_HOME/ozk-assistant/ozk-assistant.ini, by default under ~/.config), so that an
// executable in a folder the user cannot write still keeps its settings. A file that an older
// version kept next to the executable is moved there once.
#pragma once

#include <string>

// "ozk-assistant/ozk-assistant.ini" in the user's configuration folder: aConfigHome (the value of
// XDG_CONFIG_HOME) when that is an absolute path, else aHome + "/.config". Empty when neither
// gives a folder. Either argument may be null (the variable is not set).
std::u16string UserSettingsFileName(const char* aConfigHome, const char* aHome);

// Makes the folder of aFileName (and its parents) where it is missing; a folder it makes gets
// mode 0700. Returns an empty text, or what failed and where.
std::u16string MakeSettingsFolder(const std::u16string& aFileName);

// What MigrateSettingsFile did.
enum TSettingsMigration {
  smNothingToMove, // no old file, or the new one exists already (the old one is no longer read)
  smMoved,         // copied to the new place and removed from the old one
  smOldLeft,       // copied, but the old file could not be removed (it is never read again)
  smFailed         // not copied: the new file does not exist, the old one is untouched
};

// Moves the settings file aOldPath to aNewPath when the old one exists and the new one does not:
// the bytes go into a temporary file in the new folder (mode 0600), which is renamed to aNewPath,
// and then the old file is removed. A failed copy leaves no partial file behind. aError receives
// what failed and where (smOldLeft, smFailed), else it is cleared. The new folder must exist.
TSettingsMigration MigrateSettingsFile(const std::u16string& aOldPath,
                                       const std::u16string& aNewPath, std::u16string& aError);

// The settings file that the program reads and writes: aUserFile, its folder made and a file at
// aOldFile moved into it first. aOldFile, as before, when aUserFile is empty or its folder cannot
// be made or the file cannot be moved there. aProblem receives what went wrong (a warning for the
// user; empty when nothing did).
std::u16string SettingsFileInUse(const std::u16string& aOldFile, const std::u16string& aUserFile,
                                 std::u16string& aProblem);
