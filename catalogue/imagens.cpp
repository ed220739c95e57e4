/*
 * Carries a picture from the operator's disk to the store's bucket and the local photo folder, and
 * draws pictures in labels. enviaimagem is the main path: it checks the size, turns WebP into
 * JPEG, names the object, uploads it through nobucket and then keeps a copy. The links it returns
 * start with prefixoimagens, which objetodolink strips again to recover the object name. The
 * dialog's last folder and the base of the links are shared through geral.
 */
#include "imagens.h"

#include "core/esperapar.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/ugeral.h"
#include "payments/unitintegra.h"
#include "platform/disco/arquivointeiro.h"
#include "saledialogs/consultaproduto.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <memory>

namespace {

// The JPEG a WebP picture is sent as; empty when the picture cannot be read or written.
QString convertewebp(const QString &arquivo, const QString &codigo, const QDateTime &quando)
{
    QImageReader leitor(arquivo, "webp");
    const QImage imagem = leitor.read();
    if (imagem.isNull()) return {};
    QString pasta = qEnvironmentVariable("TEMP");
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir()) pasta = QDir::tempPath();
    // The name holds the code's digits and the time to the second, so a second conversion for the
    // same code within that second uses the same file.
    const QString destino =
        QDir(pasta).filePath("webp_conv_" + sonumeros(codigo) + "_" +
                             quando.toString(QStringLiteral("hhmmss")) + ".jpg");
    // A picture with transparency goes on white, as a bitmap would.
    QImage plano(imagem.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before anything is drawn on it.
    plano.fill(Qt::white);
    {
        // The inner block ends the painter before the image is encoded, so the drawing is finished
        // by then.
        QPainter p(&plano);
        p.drawImage(0, 0, imagem);
    }
    // The JPEG is encoded in memory first, so a failed encoding leaves no half-made file on disk.
    QByteArray jpg;
    QBuffer memoria(&jpg);
    if (!memoria.open(QIODevice::WriteOnly) || !plano.save(&memoria, "JPG", 90)) return {};
    if (const ResultadoArquivo r = gravaarquivo(destino, jpg); !r) {
        gravalog(r.erro);
        return {};
    }
    return destino;
}

} // namespace

QString nomeimagem(const QString &codigo, const QString &arquivo, const QDateTime &quando)
{
    // Four characters cover both ".jpg" and "jpeg". With a two-letter extension a letter of the
    // name comes along: "foto.ai" gives "oai".
    QString extensao = arquivo.right(4);
    extensao.remove(u'.');
    return (sonumeros(codigo) + "_" + quando.toString(QStringLiteral("ddMMyyyy")) + "_" +
            quando.toString(QStringLiteral("hhmmss")) + "." + extensao)
        .toLower();
}

QString prefixoimagens(const QString &cnpj)
{
    return (geral ? geral->urlimagens : QString()) + "/" + sonumeros(cnpj) + "/";
}

QString objetodolink(const QString &link, const QString &cnpj)
{
    QString nome = link;
    // Text that does not contain the prefix comes back unchanged, so a link from another base is
    // not cut.
    return nome.remove(prefixoimagens(cnpj));
}

QString escolheimagem(QWidget *pai, const QString &titulo)
{
    if (!geral) return {};
    if (geral->pastainicialfotos.isEmpty()) geral->pastainicialfotos = QStringLiteral("c:\\");
    QFileDialog dialogo(pai, titulo, caminho(geral->pastainicialfotos),
                        QStringLiteral("Todos os Arquivos (*.*)"));
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    if (mostramodal(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return {};
    const QString arquivo = dialogo.selectedFiles().first();
    // The folder is remembered only for a file that exists, so a mistyped name does not change
    // where the next dialog opens.
    if (QFileInfo(arquivo).isFile()) geral->pastainicialfotos = QFileInfo(arquivo).absolutePath();
    return arquivo;
}

ImagemEnviada enviaimagem(const QString &codigo,
                          const QString &arquivo,
                          qint64 limite,
                          const QString &rotulolimite,
                          bool webp,
                          const QString &cnpj)
{
    ImagemEnviada enviada;
    // A missing file is not refused here: it skips the size and WebP steps and ends in the failed
    // upload's warning.
    const bool existe = !arquivo.isEmpty() && QFileInfo(arquivo).isFile();
    // The limit applies to the chosen file, not to the JPEG made from it, and a file of exactly
    // `limite` bytes passes.
    if (existe && tamanhoarquivo(arquivo) > limite) {
        erro("Imagem não pode ultrapassar " + rotulolimite);
        return enviada;
    }
    // One moment is taken for both the temporary file and the object name, so the two carry the
    // same time.
    const QDateTime agora = QDateTime::currentDateTime();
    QString fonte = arquivo;
    if (webp && existe && QFileInfo(arquivo).suffix().toLower() == QLatin1String("webp")) {
        fonte = convertewebp(arquivo, codigo, agora);
        if (fonte.isEmpty()) {
            erro("Não consegui ler a imagem webp: " + arquivo);
            return enviada;
        }
    }
    // The name comes from the file being sent, so a converted WebP gets the extension jpg.
    const QString nome = nomeimagem(codigo, fonte, agora);
    const QString resultado = nobucket(QStringLiteral("Enviando a imagem"), [=] {
        return gravanobucketimagem(sonumeros(cnpj), fonte, nome);
    });
    if (resultado != QLatin1String("OK")) {
        aviso("Não consegui gravar a imagem na amazon: " + nome);
        return enviada;
    }
    // The copy is the uploaded file byte for byte, so this station never fetches it again.
    // (a copy the disk refuses is fetched again when shown)
    const QString local = caminho(pastafotos + nome);
    // From here on the upload counts as done: a failed local copy does not stop the name and link
    // from being returned.
    QFile origem(fonte);
    if (origem.open(QIODevice::ReadOnly)) {
        if (const ResultadoArquivo r = gravaarquivo(local, origem.readAll()); !r) gravalog(r.erro);
    }
    enviada.nome = nome;
    enviada.arquivo = fonte;
    enviada.link = prefixoimagens(cnpj) + nome;
    return enviada;
}

QString nobucket(const QString &texto, const std::function<QString()> &chamada)
{
    // The result is shared with the worker because the wait may give up while the call still runs;
    // a late answer then still has somewhere to be written.
    auto resultado = std::make_shared<QString>();
    EsperaPar espera;
    espera.texto = texto;
    // The wait is 2 seconds longer than the 30000 ms given to PrazoBucket, leaving the call time
    // to end by its own deadline first.
    espera.limitems = 32000;
    espera.minimoparedems = 7000; // past the bucket's own least time of the wall
    espera.janela = QApplication::activeWindow();
    const FimEspera fim = esperapar(espera, [resultado, chamada](const std::atomic<bool> &) {
        PrazoBucket prazo(30000, 5000);
        *resultado = chamada();
    });
    // The result is read only after the worker has finished; on any other ending it may still be
    // written to.
    if (fim != FimEspera::Pronta) return QStringLiteral("Erro: o Bucket não respondeu a tempo");
    return *resultado;
}

bool mostraimagem(QLabel &caixa, const QString &arquivo)
{
    QImage imagem;
    if (!imagem.load(arquivo)) return false;
    mostraimagem(caixa, imagem);
    return true;
}

void mostraimagem(QLabel &caixa, const QImage &imagem)
{
    // A null image leaves the box showing what it had.
    if (imagem.isNull()) return;
    // The picture keeps its proportions: 800x600 in a 200x200 box is drawn as 200x150.
    caixa.setPixmap(QPixmap::fromImage(imagem).scaled(caixa.size(), Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation));
}
