#pragma once

#include <QString>
#include <atomic>
#include <functional>

class QWidget;

// Thin services over the operating system: the running program, downloads, the network,
// other processes, windows, files and pictures. They hold no state and never raise. Paths
// may be given in their stored Windows form ("c:\duvela\trafego.exe"): each is mapped to the
// installation folder (caminho()).

// The folder of the running executable, ending with "/".
QString pastaexe();
// The version of the running program as major.minor.release.build.
QString versaoexe();

// Downloads the address into the file. The file is replaced only by a complete download with
// a success reply; after any failure it is as it was, and the result is false. With
// `privativo` (a certificate), the file is its user's alone from its first byte.
bool baixaarquivourl(const QString &endereco, const QString &arquivo, bool privativo = false);
// The same, announcing the program by its executable's name, as the companion-program
// downloads of the login do.
bool baixaarquivointernet(const QString &endereco, const QString &arquivo);

// The address the till asks to know it is online: "c:\duvela\servicos.ini", section
// SERVICOS, key "testeinternet", trimmed; empty when none is configured.
QString enderecotesteinternet();
// Whether the address configured in "c:\duvela\servicos.ini" (section SERVICOS, key
// "testeinternet") answers. Nothing configured: false, and nothing is contacted. The check
// ends at once, false, when `interrompe` turns true (the sender's stop at the till's close).
bool temconexaointernet(const std::atomic<bool> *interrompe = nullptr);
// The same check made beside the screen, which keeps painting and counting the seconds while a
// network that drops what it is sent takes the check's whole limit; `janela` waits, its keys
// dropped or, with `guardateclas`, kept for the window that takes the focus after. False too
// when the check did not end in time.
bool temconexaointernetesperando(QWidget *janela, bool guardateclas = false);

// Whether a running process has that executable name, without regard to case. A name
// stored with ".exe" also matches the program without the extension.
bool processoexecutando(const QString &nome);
// Ends every process with that executable name except this one: asks first, and ends those
// that do not stop within 3 s of the till's clock. On the screen's thread the wait runs beside
// the screen, which keeps painting, the keys typed meanwhile kept for the next window. True
// when the last of them ended; false when none ran.
bool fechaprocesso(const QString &nome);

// Brings the window to the front, restoring it when minimised.
void trazparafrente(QWidget *janela);
// The machine's name, at most 30 characters.
QString lenomecomputador();
// The display belongs to the desktop session here: the till never changes its resolution,
// and the answer is always false.
bool mudaresolucao(int largura, int altura);
// The file's size in bytes; -1 when there is no such file.
qint64 tamanhoarquivo(const QString &arquivo);

// Has the report saved into the file (the report chooses the format by the extension) and
// opens the file with the program the desktop associates with it. False, with the reason in
// `erro`, when saving failed; nothing is opened then.
bool abrerelatorioarquivo(const std::function<void(const QString &arquivoLocal)> &salvarelatorio,
                          const QString &arquivo,
                          QString *erro = nullptr);
// Writes a bitmap copy of the JPEG picture beside it, with the extension ".bmp", replacing an
// older one. False, with the reason in `erro`, when the picture cannot be read or written.
bool jpgparabmp(const QString &arquivo, QString *erro = nullptr);

// Opens a file with its associated program. The desktop's opener in the till; tests install
// their own so that nothing is launched.
using AbridorArquivos = std::function<bool(const QString &arquivoLocal)>;
// Installs the opener (an empty one restores the desktop's); returns the one it replaces.
AbridorArquivos defineabridor(AbridorArquivos abridor);
bool abrearquivo(const QString &arquivo);
