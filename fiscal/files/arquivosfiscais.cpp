#include "arquivosfiscais.h"

#include "core/dataset.h"
#include "core/documentos.h"
#include "core/erros.h"
#include "core/esperapar.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/inifile.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/pausa.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "payments/unitintegra.h"
#include "platform/disco/arquivointeiro.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

const QString pastacertificados = QStringLiteral("c:\\duvela\\certificado\\");

bool gravatexto(const QString &arquivo, const QString &texto, QString &falha)
{
    const ResultadoArquivo r = gravaarquivo(caminho(arquivo), texto.toUtf8());
    falha = r.erro;
    return r.ok;
}

} // namespace

void baixacertificado(QString &resultado)
{
    const QString armazenado =
        geral && geral->clientlojas.active() && !geral->clientlojas.isEmpty()
            ? geral->clientlojas.fieldByName(QStringLiteral("localcertificado")).asString()
            : QString();
    resultado = armazenado.trimmed();
    if (!resultado.isEmpty() && existe(resultado)) return;
    try {
        QDir().mkpath(caminho(pastacertificados));
        const QString local = pastacertificados + armazenado;
        if (!existe(local)) {
            QString base =
                IniFile(QStringLiteral("c:\\duvela\\servicos.ini"))
                    .readString(QStringLiteral("SERVICOS"), QStringLiteral("urlcertificados"))
                    .trimmed();
            while (base.endsWith(u'/'))
                base.chop(1);
            if (!base.isEmpty()) baixaarquivourl(base + "/certificados/" + armazenado, local);
        }
        if (!existe(local)) {
            // beside the screen, the seconds counted, within the bucket's 30 s
            EsperaPar espera;
            espera.texto = QStringLiteral("Buscando o certificado no Bucket");
            espera.limitems = 32000;
            espera.minimoparedems = 7000; // past the fetch's own least time of the wall
            espera.janela = janelaemfrente();
            esperapar(espera, [armazenado, local](const std::atomic<bool> &) {
                PrazoBucket prazo(30000, 5000);
                baixadobucket(QStringLiteral("morzan-app"), QStringLiteral("certificados"),
                              armazenado, local);
            });
        }
        // the copy is the store's private key: its user's alone, however it came
        if (existe(local)) QFile::setPermissions(caminho(local), soparaodono);
        if (existe(pastacertificados + resultado)) resultado = pastacertificados + resultado;
    } catch (...) {
    }
}

QString baixacertificado()
{
    QString c;
    baixacertificado(c);
    return c;
}

void extrainota(
    const QString &cnpj, int nronota, const QString &chave, const QString &nserie, QString &arquivo)
{
    arquivo.clear();
    try {
        const QString digitos = sonumeros(cnpj);
        const QString emissor = digitos.size() == 11 ? formatacpf(digitos) : formatacnpj(digitos);
        Dataset &q = geral->sqldiversosnotas;
        q.setConexao(geral->tipobancodedados == 1 ? &geral->notas : &geral->conexao);
        // A CF-e key is kept with its "CFe" prefix; the model and the lookup take its digits
        const QString serie = QString::number(("0" + nserie.trimmed()).toInt());
        const QString chavedigitos = sonumeros(chave);
        const QString modelo = chavedigitos.mid(20, 2);
        QString sql;
        if ((modelo == QLatin1String("56") || modelo == QLatin1String("59")) &&
            !chavedigitos.isEmpty())
            sql = "select arquivo from notas where idnota=" + quoted(chavedigitos) +
                  " and nronota=" + QString::number(nronota);
        else
            sql = "select arquivo from notas where cnpj=" + quoted(emissor) +
                  " and nronota=" + QString::number(nronota) +
                  " and coalesce(cast(nserie as integer)," + serie + ")=" + serie +
                  " and coalesce(modelo," + quoted(modelo) + ")=" + quoted(modelo);
        sql = traduzsql(sql);
        try {
            q.close();
            q.open(sql);
        } catch (const std::exception &e) {
            aviso("Erro na consulta do banco de notas " + textoerro(e));
            aviso(sql);
            return;
        }
        if (q.isEmpty()) {
            q.close();
            return;
        }
        const QString texto = q.fieldByName(QStringLiteral("arquivo")).asString();
        q.close();
        QDir().mkpath(caminho(QStringLiteral("c:\\duvela\\nfe")));
        // The key is a row's text: its letters and digits name the file, which stays in the
        // notes' folder whatever else it holds.
        arquivo = "c:\\duvela\\nfe\\" + soletrasenumeros(chave) +
                  (modelo == QLatin1String("56") ? "-nfse.xml" : "-procnfe.xml");
        QString falha;
        if (!gravatexto(arquivo, texto, falha)) {
            QThread::msleep(1000);
            if (!gravatexto(arquivo, texto, falha)) aviso("Erro ao extrair nota " + falha);
        }
    } catch (const std::exception &e) {
        aviso("Erro ao extrair nota " + textoerro(e));
    }
}

QString notavalidalocal(const QString &chave)
{
    // a key is digits alone: anything else (a peer's text) is no name pattern to look for
    const QString c = chave.trimmed();
    if (c.isEmpty() || sonumeros(c) != c) return {};
    // the note's month folder is the key's own year and month: looked at first, before a walk
    // through five years of folders
    if (c.size() == 44) {
        const QString local =
            caminho("c:\\duvela\\nfe\\validas\\20" + c.mid(2, 4) + "\\" + c + "-nfe.xml");
        if (QFile::exists(local)) return local;
    }
    QDirIterator it(caminho(QStringLiteral("c:\\duvela\\nfe\\validas\\")), {c + "-nfe.xml"},
                    QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

bool atualizanotaservidor(int numero)
{
    Dataset &q = geral->sqldiversos;
    q.close();
    q.open(
        "select coalesce(numeroservidor,0) as numeroservidor,caminhonfe,coalesce(nronotafe,0) as "
        "nronotafe,idnotafe,coalesce(nserie,0) as nserie,situacaonfe,nrecibo,nprotocolo,"
        "dtautorizacaonfe from fec_nota where numero=" +
        QString::number(numero));
    if (q.isEmpty() || q.fieldByName(QStringLiteral("numeroservidor")).asInteger() <= 0) {
        q.close();
        return false;
    }
    auto f = [&q](const char *coluna) { return q.fieldByName(QLatin1String(coluna)); };
    QString arquivo = f("caminhonfe").asString();
    const Dataset &loja = geral->clientlojas;
    if (loja.active() && !loja.isEmpty() && loja.hasField(QStringLiteral("nfepastaremota")) &&
        loja.fieldByName(QStringLiteral("nfepastaremota")).asString().trimmed() ==
            QLatin1String("BANCO"))
        arquivo = QStringLiteral("BANCO");
    const QDate autorizacao =
        f("dtautorizacaonfe").isNull() ? QDate::currentDate() : f("dtautorizacaonfe").asDate();
    const QString sql = "update fec_nota set caminhonfe=" + quoted(arquivo) + "," +
                        "idnotafe=" + quoted(f("idnotafe").asString()) + "," +
                        "nronotafe=" + QString::number(f("nronotafe").asInteger()) + "," +
                        "situacaonfe=" + quoted(f("situacaonfe").asString()) + "," +
                        "nserie=" + QString::number(f("nserie").asInteger()) + "," +
                        "nrecibo=" + quoted(f("nrecibo").asString()) + "," +
                        "nprotocolo=" + quoted(f("nprotocolo").asString()) + "," +
                        "dtautorizacaonfe=" + quoted(databanco(autorizacao)) +
                        " where numeroservidor=" + QString::number(f("numeroservidor").asInteger());
    q.close();
    return exportapdv(QStringLiteral("9999999"), sql, QStringLiteral("FIM"));
}

namespace {

QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

} // namespace

bool copianobucket(const QString &arquivo, const QString &identificador)
{
    if (dadoloja(QStringLiteral("nfepastaremota")).trimmed().toUpper() != QLatin1String("S3"))
        return false;
    const QString cnpj = dadoloja(QStringLiteral("cnpj"));
    const QByteArray nota = conteudo(arquivo);
    if (nota.isEmpty()) return false;
    // The operator waits on this, beside the screen, which keeps painting and counting the
    // seconds: every attempt shares one bounded time, and a copy that does not come back stays
    // local, for the resend to carry later.
    auto copiou = std::make_shared<std::atomic<bool>>(false);
    EsperaPar espera;
    espera.texto = QStringLiteral("Copiando a nota para o Bucket");
    espera.limitems = 32000;
    espera.minimoparedems = 7000; // past the attempts' own least time of the wall
    espera.janela = QApplication::activeWindow();
    esperapar(espera, [=](const std::atomic<bool> &parar) {
        PrazoBucket prazo(30000, 5000);
        for (int tentativa = 0; tentativa < 3 && !parar && PrazoBucket::resta() > 0; ++tentativa) {
            gravanobucket(cnpj, arquivo);
            const QString volta = baixaxmldobucket(cnpj, identificador);
            // Only the note itself counts as its copy: a store answering anything else (an
            // error page, another file) keeps nothing of it.
            if (!volta.isEmpty() && conteudo(caminho(volta)) == nota) {
                *copiou = true;
                return;
            }
            pausa(500);
        }
    });
    return *copiou;
}

QString baixaxmlesperando(const QString &cnpj, const QString &identificador)
{
    auto volta = std::make_shared<QString>();
    EsperaPar espera;
    espera.texto = QStringLiteral("Buscando a nota no Bucket");
    espera.limitems = 32000;
    espera.minimoparedems = 7000; // past the fetch's own least time of the wall
    espera.janela = QApplication::activeWindow();
    if (esperapar(espera, [=](const std::atomic<bool> &) {
            PrazoBucket prazo(30000, 5000);
            *volta = baixaxmldobucket(cnpj, identificador);
        }) != FimEspera::Pronta)
        return QStringLiteral("Erro: Não achei o arquivo no Bucket tempo de espera esgotado");
    return *volta;
}
