#pragma once

#include "logintable.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace wifv {

// The current user's application-data folder: on Windows the roaming folder,
// elsewhere $XDG_CONFIG_HOME or ~/.config. Only asks: the folder may not
// exist yet (saveRememberedLogin makes it). Empty when it cannot be found.
QString appDataFolder();
// Where the application-data folder is; tests point it elsewhere.
using AppDataFolderSeam = std::function<QString()>;
void setAppDataFolderSeam(AppDataFolderSeam seam); // empty restores the real one

// The remembered-login file in that folder ("TavoLorun.json"); the bare
// name when the folder is unknown.
QString loginFilePath();
QString joinPath(const QString &folder, const QString &name);

// Saves the table, posting a pending change first. The new content goes to
// a temporary file beside the old one, which replaces it only once fully
// written and flushed, so a failed save leaves the old file whole. A file
// that cannot be written fails with "Cannot create file" and the system's
// reason. `write` replaces the final write of the bytes (tests make it fail
// midway).
using WriteBytes = std::function<void(QIODevice &file, const QByteArray &bytes)>;
void saveLoginFile(LoginTable &table, const QString &path, const WriteBytes &write = {});

// Saves the table to the remembered-login file, making the application-data
// folder first when it is missing (with its missing parents; mode 0700
// outside Windows). A folder that cannot be made shows in the save's
// "Cannot create file" failure.
void saveRememberedLogin(LoginTable &table);

// Loads the file into the table, replacing its content; the table is closed
// when loading fails.
void loadLoginFile(LoginTable &table, const QString &path);

} // namespace wifv
