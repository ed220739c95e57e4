// The product form's photos ("Fotos"): four pictures in the cloud bucket, their links in the
// product's row, a copy of each in this station's photo folder. An older picture kept in the
// row itself moves to the bucket as photo 1 the first time it is shown.
#include "imagens.h"
#include "montagem.h"
#include "sqlproduto.h"
#include "uprodutos.h"

#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uaguarde.h"
#include "core/ugeral.h"
#include "payments/unitintegra.h"
#include "platform/disco/arquivointeiro.h"
#include "saledialogs/consultaproduto.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace montagem;

namespace {

// The store the photos are kept under, and the one a deleted photo is removed from.
QString cnpjdasfotos()
{
    QString cnpj;
    cnpjloja(cnpj);
    return cnpj;
}

QString cnpjdaloja()
{
    return geral ? parametro(geral->clientlojas, QStringLiteral("cnpj")) : QString();
}

} // namespace

void Tfprodutos::montafotos(QWidget *corpo)
{
    auto *g = static_cast<QGridLayout *>(corpo->layout());
    QLabel **caixas[] = {&foto1, &foto2, &foto3, &foto4};
    QPushButton **carrega[] = {&Panel11, &Panel15, &Panel19, &Panel23};
    QPushButton **apaga[] = {&Panel9, &Panel14, &Panel18, &Panel22};
    const char *nomescarrega[] = {"Panel11", "Panel15", "Panel19", "Panel23"};
    const char *nomesapaga[] = {"Panel9", "Panel14", "Panel18", "Panel22"};
    for (int i = 0; i < 4; ++i) {
        QLabel *caixa = rotulo("foto" + QString::number(i + 1), {}, corpo);
        caixa->setFixedSize(180, 180);
        caixa->setAlignment(Qt::AlignCenter);
        caixa->setFrameShape(QFrame::Box);
        *caixas[i] = caixa;
        *carrega[i] = botao(QString::fromLatin1(nomescarrega[i]), QStringLiteral("X"), corpo);
        (*carrega[i])->setToolTip(QStringLiteral("Carrega imagem"));
        *apaga[i] = botao(QString::fromLatin1(nomesapaga[i]), QStringLiteral("3"), corpo);
        (*apaga[i])->setToolTip(QStringLiteral("Apaga imagem"));
        g->addWidget(caixa, 100, i * 2, 1, 2);
        g->addWidget(*carrega[i], 101, i * 2);
        g->addWidget(*apaga[i], 101, i * 2 + 1);
    }
}

void Tfprodutos::buscafotos()
{
    for (QLabel *l : {foto1, foto2, foto3, foto4})
        l->clear();
    if (page1->currentIndex() != 4 || !geral) return;
    const QString codigo = edit("tcodigo")->text().trimmed();
    const QString cnpj = cnpjdasfotos();
    // A picture still kept in the row goes to the bucket as photo 1, once.
    if (!codigo.isEmpty()) {
        try {
            Dataset q(&geral->conexao, "sqlgravadataset");
            abre(q, "select foto from produtos where codigo=" + quoted(codigo));
            if (!q.isEmpty() && !q.fieldByName("foto").isNull()) {
                const QByteArray bytes = q.fieldByName("foto").valor().toByteArray();
                QImage imagem;
                if (imagem.loadFromData(bytes)) mostraimagem(*foto1, imagem);
                const QDateTime agora = QDateTime::currentDateTime();
                const QString nome = sonumeros(codigo) + "_" + agora.toString("ddMMyyyy") + "_" +
                                     agora.toString("hhmmss") + ".jpeg";
                const QString local = caminho(pastafotos + nome);
                // only a whole copy goes up, and the row keeps its picture until it has
                if (const ResultadoArquivo r = gravaarquivo(local, bytes); !r)
                    throw std::runtime_error(r.erro.toStdString());
                const QString enviou =
                    nobucket(QStringLiteral("Enviando a foto"), [cnpj, local, nome] {
                        return gravanobucketarquivo(sonumeros(cnpj), local, nome);
                    });
                if (enviou == QLatin1String("OK")) {
                    const QString link = prefixoimagens(cnpj) + nome;
                    if (gravabanco("update produtos set foto=null,linkfoto1=" + quoted(link) +
                                   " where codigo=" + quoted(codigo))) {
                        // The link edit takes it too: the next save writes what the row holds.
                        edit("tlinkfoto1")->setText(link);
                        aviso(QStringLiteral("Arquivo anexado ao bucket da Amazon"));
                    } else {
                        erro("Erro ao exportar foto pra amazon: " + ultimafalhagravacao());
                    }
                }
            }
        } catch (const std::exception &e) {
            aviso("Erro ao carregar foto do banco: " + textoerro(e));
        }
    }
    JanelaAguarde espera(QStringLiteral("Aguarde carregamento das fotos"));
    QLabel *caixas[] = {foto1, foto2, foto3, foto4};
    try {
        for (int n = 1; n <= 4; ++n) {
            const QString link = edit("tlinkfoto" + QString::number(n))->text().trimmed();
            if (link.isEmpty()) continue;
            stringlobal = objetodolink(link, cnpj);
            const FotoLocal foto = carregafoto(stringlobal, cnpj, tempoimagensms);
            if (!foto.erro.isEmpty()) {
                aviso("Erro baixar foto" + QString::number(n) + ": " + foto.erro);
                continue;
            }
            mostraimagem(*caixas[n - 1], foto.imagem);
        }
    } catch (const std::exception &e) {
        erro("Erro ao carregar fotos: " + textoerro(e));
    }
}

void Tfprodutos::carregaimagem(QLabel *imagem, const QString &coluna)
{
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (codigo.isEmpty() || !geral) return;
    stringlobal = escolheimagem(this, QStringLiteral("Selecione a imagen jpg,jpeg,png,webp,etc"));
    const ImagemEnviada enviada =
        enviaimagem(codigo, stringlobal, 500000, QStringLiteral("500k"), true, cnpjdasfotos());
    if (enviada.nome.isEmpty()) return;
    mostraimagem(*imagem, enviada.arquivo);
    edit("t" + coluna)->setText(enviada.link);
    // The links and their statement for the stations in one transaction: the picture
    // is in the bucket already, and a stop here leaves it there without a link at worst.
    QString colunas;
    for (int n = 1; n <= 4; ++n) {
        const QString nome = "linkfoto" + QString::number(n);
        const QString link = edit("t" + nome)->text();
        if (!link.isEmpty()) colunas += (colunas.isEmpty() ? "" : ",") + nome + "=" + quoted(link);
    }
    const auto link = [this](int n) {
        return quoted(edit("tlinkfoto" + QString::number(n))->text());
    };
    textosql = "update produtos set linkfoto1=" + link(1) + ",linkfoto2=" + link(2) +
               ",linkfoto3=" + link(3) + "," + "linkfoto4=" + link(4) +
               " where codigo=" + quoted(codigo);
    if (!gravaeexporta({"update produtos set " + colunas + " where codigo=" + quoted(codigo)},
                       {textosql}))
        erro("Erro ao gravar link da foto: " + ultimafalhagravacao());
}

void Tfprodutos::apagafoto(int slot)
{
    if (slot < 1 || slot > 4) return;
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (codigo.isEmpty() || !confirmaapaga(QStringLiteral("Confirma a exclusão dessa imagem ?")))
        return;
    QLabel *caixas[] = {foto1, foto2, foto3, foto4};
    caixas[slot - 1]->clear();
    QLineEdit *link = edit("tlinkfoto" + QString::number(slot));
    stringlobal = objetodolink(link->text(), cnpjdaloja());
    textosql = "update PRODUTOS set linkfoto" + QString::number(slot) + "=" + quoted(QString()) +
               " where codigo=" + quoted(codigo);
    if (!gravaeexporta(textosql)) return;
    // Left in the edit, the link of a deleted picture would come back with the next save.
    link->clear();
    const QString cnpj = sonumeros(cnpjdaloja());
    const QString objeto = stringlobal;
    nobucket(QStringLiteral("Apagando a foto"),
             [cnpj, objeto] { return apagadobucket(cnpj, objeto); });
}
