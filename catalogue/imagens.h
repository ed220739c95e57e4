#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

class QImage;
class QLabel;
class QWidget;

// The pictures of products and groups: each kept in the cloud bucket under the store's CNPJ
// digits, its public link in the row, and a copy in the photo folder of every station that
// has shown it (pastafotos). What the product and group forms share of choosing, naming,
// uploading and showing them.

// The object name of a picture of the code uploaded at that moment from that file: the code's
// digits, "_", the date's digits (ddmmyyyy), "_", the time's (hhmmss), "." and the last four
// characters of the file's path without their dots, all in lower case: 12_09122026_031500.jpg,
// and "jpeg" for foto.jpeg.
QString nomeimagem(const QString &codigo, const QString &arquivo, const QDateTime &quando);

// What every link of the store begins with: geral->urlimagens, "/", the CNPJ's digits, "/".
QString prefixoimagens(const QString &cnpj);
// The object a link of the store names: the link without that beginning.
QString objetodolink(const QString &link, const QString &cnpj);

// Asks for a picture file in the file dialog, opening in the folder last used
// (geral->pastainicialfotos, "c:\" at first), and remembers the chosen file's folder. Empty
// when the operator cancelled.
QString escolheimagem(QWidget *pai, const QString &titulo);

// A picture the operator chose for a row, as uploaded: its object name, the file sent (a WebP
// goes as the JPEG made of it) and its link. Empty `nome` when nothing was uploaded.
struct ImagemEnviada
{
    QString nome;
    QString arquivo;
    QString link;
};
// Uploads the chosen file for the code: a file larger than `limite` bytes is refused with
// "Imagem não pode ultrapassar " + `rotulolimite` (nothing more happens); with `webp` a
// ".webp" file is sent as a JPEG of quality 90 made in the temporary folder (one that cannot
// be read is refused with a message); a failed upload (a missing file too: a cancelled dialog
// gets here) warns "Não consegui gravar a imagem na amazon: " and the object name. Once
// uploaded, the photo folder keeps a copy under the object name.
ImagemEnviada enviaimagem(const QString &codigo,
                          const QString &arquivo,
                          qint64 limite,
                          const QString &rotulolimite,
                          bool webp,
                          const QString &cnpj);

// A call to the image bucket (upload, delete) made beside the screen, the wait text counting
// the seconds, within the bucket's 30 s: a silent bucket never freezes the form. A call that
// does not come back in time answers "Erro: o Bucket não respondeu a tempo".
QString nobucket(const QString &texto, const std::function<QString()> &chamada);

// Shows a picture file in the image box, fitted inside it; false when it is no picture.
bool mostraimagem(QLabel &caixa, const QString &arquivo);
void mostraimagem(QLabel &caixa, const QImage &imagem);

// The longest a picture's fetch waits to connect, and between two parts of the reply.
constexpr int tempoimagensms = 30000;
