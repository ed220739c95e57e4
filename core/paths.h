#pragma once

#include <QFileDevice>
#include <QString>

// The installation folder. Stored texts keep their Windows form ("c:\duvela\pdv.ini",
// "\duvela\pdv2.tmp"); they are mapped to a local path only where a file is opened.
//
// The root is DUVELA_DIR, default ~/duvela. Any other top-level Windows folder ("c:\TEF_DIAL\",
// "C:\DPOS8\") maps to a folder of the same name beside the root, unless DUVELA_<NAME>_DIR
// names another (DUVELA_TEF_DIAL_DIR=/srv/tef). Each existing component is matched without
// regard to case, since the same file is spelled PESO.INI and peso.ini.
QString pastaduvela();

// Local path of a Windows path. Text that is not a Windows path (a relative name, a Linux
// path, a remote "host:path" database) comes back unchanged.
QString caminho(const QString &windowsPath);

// The mode of a file that holds a secret or what a peer said: the copy of the store's
// certificate, the logs, the fiscal XML, the settings files. Only the till's own user reads
// them, whatever the process's umask lets through.
inline constexpr QFileDevice::Permissions soparaodono =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Whether the file or folder named by a Windows path exists.
bool existe(const QString &windowsPath);

// The Windows form of a local path inside the installation folder, "c:\duvela\nfe\x.xml" for
// <root>/nfe/x.xml: a stored path that every till maps onto its own folder. Any other path
// comes back unchanged, since only this PC's path names it.
QString caminhowindows(const QString &local);
