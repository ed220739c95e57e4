#include "filas.h"

#include "calendario.h"
#include "erros.h"
#include "gravacao.h"
#include "inifile.h"
#include "logs.h"
#include "mensagens.h"
#include "numeracao.h"
#include "paths.h"
#include "rotinas.h"
#include "sqltext.h"
#include "transacaoconexao.h"
#include "ugeral.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

namespace {

const QString numerogeral = QStringLiteral("9999999");

// ---- ENVREC ----

void gravaenvrec(const QString &numero,
                 const QString &comandos,
                 const QString &status,
                 const QString &verifica,
                 const QString &local)
{
    Dataset &q = geral->sqltrafego;
    q.close();
    q.open("select * from envrec where 1=2");
    q.append();
    q.setField("numero", numero);
    q.setField("tipo", QStringLiteral("ENVIA"));
    q.setField("data", diadocalendario());
    q.setField("status", status);
    if (numero == numerogeral) q.setField("alterounumero", QStringLiteral("SIM"));
    q.setField("gravanobancolocal", local);
    q.setField("comandos", comandos);
    q.setField("verificacomandoaposgravacao", verifica);
    q.post();
    q.close();
}

QString insertenvrec(const QString &numero,
                     const QString &comandos,
                     const QString &status,
                     const QString &verifica,
                     const QString &local)
{
    const bool geralcmd = numero == numerogeral;
    QString sql =
        geralcmd
            ? QStringLiteral("insert into ENVREC(numero,tipo,data,status,alterounumero,"
                             "gravanobancolocal,comandos,verificacomandoaposgravacao) values(")
            : QStringLiteral("insert into ENVREC(numero,tipo,data,status,"
                             "gravanobancolocal,comandos,verificacomandoaposgravacao) values(");
    sql += numero + "," + quoted("ENVIA") + "," + quoted(databanco(diadocalendario())) + "," +
           quoted(status) + ",";
    if (geralcmd) sql += quoted("SIM") + ",";
    sql += quoted(local) + "," + quoted(comandos) + "," + quoted(verifica) + ")";
    return sql;
}

// ---- REGPDV ----

struct Estacao
{
    int codigo = 0;
    int codloja = 0;
    QString nserie;
    QString nome;
};

void gravaregpdv(const Estacao &e, const QString &comando, bool mysql)
{
    Dataset &q = geral->sqlregpdv;
    q.close();
    q.open("select * from regpdv where 1=2");
    q.append();
    // MySQL numbers the row itself. A Firebird row without a number of its own would run at
    // the stations before every command queued earlier: the INSERT that numbers it in the
    // database is tried instead.
    if (!mysql) {
        const int numero = Pgenerator("GEN_regpdv_ID");
        if (numero == 0) throw ErroBanco(QStringLiteral("GEN_REGPDV_ID não deu número"));
        q.setField("numero", numero);
    }
    q.setField("nserie", e.nserie);
    q.setField("codmaquina", QString::number(e.codigo));
    q.setField("nomecomputador", e.nome);
    q.setField("comandos", comando);
    q.setField("codloja", e.codloja);
    q.post();
    q.close();
}

// The registered stations (those with a serial number) as MAQUINAS lists them, read through
// the query given; a station without a store belongs to the current one. Raises on failure.
std::vector<Estacao> estacoes(Dataset &maquinas)
{
    std::vector<Estacao> lista;
    maquinas.close();
    maquinas.open("select coalesce(codigo,0) as codigo,coalesce(codloja,0) as codloja,nserie,"
                  "nomecomputador from MAQUINAS order by codigo");
    geral->conexao.conecta();
    for (maquinas.first(); !maquinas.eof(); maquinas.next()) {
        Estacao e;
        e.nserie = maquinas.fieldByName("nserie").asString();
        if (e.nserie.trimmed().isEmpty()) continue;
        e.codigo = maquinas.fieldByName("codigo").asInteger();
        e.codloja = maquinas.fieldByName("codloja").asInteger();
        if (e.codloja == 0) e.codloja = geral->codigogeraldaloja;
        e.nome = esquerda(maquinas.fieldByName("nomecomputador").asString().trimmed(), 15);
        lista.push_back(e);
    }
    return lista;
}

QString insertregpdv(const Estacao &e, const QString &comando, bool mysql)
{
    const QString valores = quoted(e.nserie) + "," + QString::number(e.codigo) + "," +
                            quoted(e.nome) + "," + quoted(comando) + "," +
                            QString::number(e.codloja) + ")";
    if (mysql)
        return "insert into REGPDV(NSERIE,codmaquina,NOMECOMPUTADOR,COMANDOS,codloja) values(" +
               valores;
    return "insert into REGPDV(NUMERO,NSERIE,codmaquina,NOMECOMPUTADOR,COMANDOS,codloja) "
           "values(GEN_ID(gen_regpdv_id,1)," +
           valores;
}

// ---- integrator ----

// The stores already asked are kept with their answer in the data module, so the answer
// lives as long as the session's database. Only answers the database gave are kept: a check
// that failed (server busy, table missing during an upgrade) is asked again next time.
QMutex mutexintegrador;

// ---- volume serial ----

// Eight hexadecimal digits, upper case; empty when the text is not up to eight of them.
QString serialvalido(const QString &texto)
{
    static const QRegularExpression hex("^[0-9A-Fa-f]{1,8}$");
    const QString t = texto.trimmed();
    if (!hex.match(t).hasMatch()) return {};
    return t.toUpper().rightJustified(8, '0');
}

// The nearest existing folder of the installation folder (itself once it exists).
QString pastaexistente()
{
    QString pasta = QDir::cleanPath(QDir(pastaduvela()).absolutePath());
    while (!QFileInfo::exists(pasta) && pasta != QFileInfo(pasta).path())
        pasta = QFileInfo(pasta).path();
    return pasta;
}

// The file system's id folds to 32 bits as a volume serial does. Some file systems report
// none; the device number then stands in, still the same for as long as the disk is.
quint32 identidadevolume(const QString &pasta)
{
    const QByteArray p = QFile::encodeName(pasta);
    struct statvfs vfs
    {
    };
    if (statvfs(p.constData(), &vfs) == 0) {
        const quint64 fsid = vfs.f_fsid;
        const quint32 dobrado = quint32(fsid) ^ quint32(fsid >> 32);
        if (dobrado != 0) return dobrado;
    }
    struct stat st
    {
    };
    if (stat(p.constData(), &st) == 0) {
        const quint64 dev = st.st_dev;
        return quint32(dev) ^ quint32(dev >> 32);
    }
    return 0;
}

} // namespace

QString vendasalevar()
{
    const QString sim = quoted(QStringLiteral("SIM"));
    const QString marca = QStringLiteral("fec_saidas.gravounoservidor");
    return "(fec_saidas.sinctrafego=" + sim + ") and (" + marca + " is null or " + marca + "<" +
           sim + " or " + marca + ">" + sim + ")";
}

bool exportapdv(const QString &numero,
                const QString &comandos,
                const QString &status,
                const QString &verificacomandoaposgravacao,
                const QString &gravanobancolocal)
{
    if (!geral) return false;
    const QString local = gravanobancolocal;
    QString guardado;
    try {
        gravaenvrec(numero, comandos, status, verificacomandoaposgravacao, local);
        return true;
    } catch (const std::exception &e) {
        guardado = "1) Erro ao gravar exportapdv no banco trafego: " + textoerro(e);
    } catch (...) {
        guardado = QStringLiteral("1) Erro ao gravar exportapdv no banco trafego: ");
    }
    try {
        geral->sqltrafego.cancel();
        geral->sqltrafego.close();
    } catch (...) {
    }
    // The traffic file may be held by the companion program for a moment.
    const QString sql = insertenvrec(numero, comandos, status, verificacomandoaposgravacao, local);
    if (executatrafego(sql)) return true;
    QThread::msleep(1000);
    if (executatrafego(sql)) return true;
    if (executatrafego(sql)) return true;
    gravalog("Erro ao gravar exportapdv no banco trafego: " + guardado + "  texto: " + sql);
    // The operator hears of it once a session: selling goes on, but what the back office
    // should learn is not reaching it until somebody sees to the traffic database.
    static bool avisou = false;
    if (!avisou) {
        avisou = true;
        aviso("Não consegui gravar no banco de tráfego (trafego.fdb): o que a retaguarda deve "
              "receber desta estação não está sendo enviado. Comunique o responsável.\r" +
              guardado);
    }
    return false;
}

bool naenvrec(const QString &comandos)
{
    if (!geral) return false;
    Dataset d(&geral->trafego);
    d.open("select count(*) from envrec where tipo=" + quoted(QStringLiteral("ENVIA")) +
           " and comandos=" + quoted(comandos));
    return d.field(0).asInteger() > 0;
}

QStringList instrucoesestacoes(const QString &comando)
{
    QStringList filas;
    if (!geral) return filas;
    const bool mysql = geral->conexao.ehMySql();
    Dataset maquinas(&geral->conexao, "climaquinas");
    for (const Estacao &e : estacoes(maquinas))
        filas << insertregpdv(e, comando, mysql);
    return filas;
}

bool gravaeexporta(const QString &comando)
{
    return gravaeexporta(QStringList{comando}, QStringList{comando});
}

bool gravaeexporta(const QStringList &locais, const QStringList &exportados)
{
    if (!geral || locais.isEmpty()) return false;
    try {
        geral->conexao.conecta();
    } catch (const std::exception &e) {
        gravalog("Erro ao gravar registro exportaestacoes: " + textoerro(e));
        anotafalhagravacao(textoerro(e));
        return false;
    }
    const bool mysql = geral->conexao.ehMySql();
    // The stations are read in the change's own transaction: without their list the change is
    // not made, since made here it would be lost to them.
    return gravabancojunto(locais.first(), [&] {
        QStringList seguintes;
        // The writer translates the first statement; the others go in the connection's words
        // already (it only doubles their backslashes).
        for (qsizetype i = 1; i < locais.size(); ++i)
            seguintes << (mysql ? traduzsql(locais[i]) : locais[i]);
        Dataset maquinas(&geral->conexao, "climaquinas");
        const std::vector<Estacao> lista = estacoes(maquinas);
        for (const QString &comando : exportados)
            for (const Estacao &e : lista)
                seguintes << insertregpdv(e, comando, mysql);
        return seguintes;
    });
}

namespace {

// The mark of one command under `chave`: what the command is about, not its words, which
// carry the logged-in user's settings and the station's disk. Each matter has its own, so
// that a command the try made again has and the first had not (the server's copy of a note
// the back office numbered meanwhile) still goes.
QString marcadocomando(const QString &chave, const ComandoServidor &c)
{
    return chave + " " + c.assunto;
}

// The mark a till of before wrote for the same command: a digest of its words.
QString marcaantiga(const QString &chave, const QString &comando)
{
    const QByteArray resumo =
        QCryptographicHash::hash(comando.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return chave + " " + QString::fromLatin1(resumo);
}

// Whether a till of before marked any command under `chave` (its marks end in a 16-digit
// digest): its try queued the sale's command in that same transaction, whoever was logged in,
// so the words of that command, which the user's settings change, need not match.
bool temmarcaantiga(const QString &chave)
{
    static const QRegularExpression resumo(QStringLiteral("^[0-9a-f]{16}$"));
    Dataset marcas(&geral->trafego);
    QString padrao = chave;
    padrao.replace(u'!', QStringLiteral("!!"))
        .replace(u'%', QStringLiteral("!%"))
        .replace(u'_', QStringLiteral("!_"));
    marcas.open("select chave from ENFILEIRADOS where chave like " + quoted(padrao + " %") +
                " escape " + quoted(QStringLiteral("!")));
    for (marcas.first(); !marcas.eof(); marcas.next())
        if (resumo.match(marcas.field(0).asString().mid(chave.size() + 1)).hasMatch()) return true;
    return false;
}

// Queues the commands with their marks under `chave` in one transaction of the traffic
// database, each one not marked already; `jafeitos` gets the matters of those passed over.
// False when they could not be written.
bool enfileiraumavez(const QString &chave,
                     const std::vector<ComandoServidor> &comandos,
                     QStringList &jafeitos)
{
    if (!geral) return false;
    const bool gravou = gravaemtransacao(geral->trafego, [&](TransacaoGravacao &t) {
        jafeitos.clear();
        for (const ComandoServidor &c : comandos) {
            const QString marca = marcadocomando(chave, c);
            Dataset feito(&geral->trafego);
            feito.open("select count(*) from ENFILEIRADOS where chave in (" + quoted(marca) + "," +
                       quoted(marcaantiga(chave, c.texto)) + ")");
            if (feito.field(0).asInteger() > 0 ||
                (c.assunto == QLatin1String("venda") && temmarcaantiga(chave))) {
                jafeitos << c.assunto;
                continue;
            }
            if (!naenvrec(c.texto))
                t.exigeliteral(insertenvrec(numerogeral, c.texto, QStringLiteral("FIM"), {}, {}));
            t.exigeliteral("insert into ENFILEIRADOS(chave) values(" + quoted(marca) + ")");
        }
        return true;
    });
    if (!gravou)
        gravalog("Erro ao gravar na fila de envio (" + chave + "): " + ultimafalhagravacao());
    return gravou;
}

} // namespace

QString gravaecomandaservidor(const QString &chave,
                              const QStringList &locais,
                              const std::vector<ComandoServidor> &comandos,
                              bool *nafila,
                              QStringList *jafeitos)
{
    return gravaecomandaservidorlido(
        chave,
        [&locais](TransacaoGravacao &t) {
            for (const QString &l : locais)
                t.exige(l);
        },
        comandos, nafila, jafeitos);
}

QString gravaecomandaservidorlido(const QString &chave,
                                  const std::function<void(TransacaoGravacao &)> &locais,
                                  const std::vector<ComandoServidor> &comandos,
                                  bool *nafila,
                                  QStringList *jafeitos)
{
    if (nafila) *nafila = false;
    if (jafeitos) jafeitos->clear();
    bool filafalhou = false;
    QStringList passados;
    const bool gravou = gravaemtransacao([&](TransacaoGravacao &t) {
        locais(t);
        filafalhou = !comandos.empty() && !enfileiraumavez(chave, comandos, passados);
        return !filafalhou;
    });
    if (gravou) {
        // A command marked already went with an earlier try of this matter, or with another
        // sale under the same number, day and total (a main database put back alone)
        for (const QString &assunto : passados)
            gravalog("O comando à retaguarda (" + assunto + ") de " + chave +
                     " já estava na fila de envio e não foi enfileirado de novo");
        if (jafeitos) *jafeitos = passados;
        return {};
    }
    if (!filafalhou) return ultimafalhagravacao();
    if (nafila) *nafila = true;
    return QStringLiteral("o pedido à retaguarda não pôde ser gravado no banco de tráfego. Tente "
                          "novamente.");
}

bool exportaestacoes(const QString &comando)
{
    if (!geral) return true;
    Dataset &maquinas = geral->climaquinas;
    try {
        const std::vector<Estacao> lista = estacoes(maquinas);
        const bool mysql = geral->conexao.ehMySql();
        for (const Estacao &e : lista) {
            const QString fallback = insertregpdv(e, comando, mysql);
            // through the dataset; its INSERT when that fails
            try {
                gravaregpdv(e, comando, mysql);
            } catch (const std::exception &erro) {
                try {
                    geral->sqlregpdv.cancel();
                    geral->sqlregpdv.close();
                } catch (...) {
                }
                if (!gravabanco(fallback))
                    gravalog("Erro ao gravar registro exportaestacoes: " + textoerro(erro));
            }
        }
    } catch (const std::exception &e) {
        gravalog("Erro ao gravar registro exportaestacoes: " + textoerro(e));
    } catch (...) {
    }
    maquinas.close();
    return true;
}

bool consultaintegreon(int codloja)
{
    if (codloja <= 0 || !geral) return false;
    {
        QMutexLocker trava(&mutexintegrador);
        const auto it = geral->integradorlojas.find(codloja);
        if (it != geral->integradorlojas.end()) return it->second;
    }
    Dataset q(&geral->conexao);
    q.open("select 1 as existe from plataformas where upper(nome)=" + quoted("INTEGREON") +
           " and codloja=" + QString::number(codloja) + " and chave1 is not null and chave1 <> " +
           quoted(QString()));
    const bool tem = !q.isEmpty();
    QMutexLocker trava(&mutexintegrador);
    geral->integradorlojas[codloja] = tem;
    return tem;
}

bool temintegreon(int codloja)
{
    try {
        return consultaintegreon(codloja);
    } catch (...) {
        return false;
    }
}

bool consultaprodutointegrado(int codproduto, int codgrade, int codloja)
{
    if (!geral) return false;
    const int codigo = codgrade > 0 ? codgrade : codproduto;
    if (codigo <= 0) return false;
    Dataset q(&geral->conexao);
    q.open("select 1 as existe from intprod inner join plataformas on "
           "plataformas.codigo=intprod.codplataforma "
           "where intprod.codproduto=" +
           QString::number(codigo) + " and plataformas.codloja=" + QString::number(codloja));
    return !q.isEmpty();
}

bool temprodutointegrado(int codproduto, int codgrade, int codloja)
{
    try {
        return consultaprodutointegrado(codproduto, codgrade, codloja);
    } catch (...) {
        return false;
    }
}

QString instrucaosyncestoque(int codproduto, int codgrade, int codloja, const QString &origem)
{
    if (codloja <= 0 || !geral) return {};
    // unread, the link is not taken for none: the caller keeps the change to queue it later
    if (!consultaintegreon(codloja)) return {};
    if (!consultaprodutointegrado(codproduto, codgrade, codloja)) return {};
    geral->conexao.conecta();
    const QString valores =
        QString::number(codproduto) + "," +
        (codgrade > 0 ? QString::number(codgrade) : QStringLiteral("null")) + "," +
        QString::number(codloja) + "," + quoted("P") + "," + quoted(esquerda(origem, 40)) + ")";
    return geral->conexao.ehMySql()
               ? "insert into estoque_sync (codproduto,codgrade,codloja,status,origem) values (" +
                     valores
               : "insert into estoque_sync (id,codproduto,codgrade,codloja,status,origem) values "
                 "(gen_id(GEN_ESTOQUE_SYNC_ID,1)," +
                     valores;
}

void enfileiraSyncEstoque(int codproduto, int codgrade, int codloja, const QString &origem)
{
    try {
        const QString sql = instrucaosyncestoque(codproduto, codgrade, codloja, origem);
        if (!sql.isEmpty() && !gravabanco(sql))
            gravalog("enfileiraSyncEstoque: " + ultimafalhagravacao());
    } catch (const std::exception &e) {
        gravalog("enfileiraSyncEstoque: " + textoerro(e));
    } catch (...) {
        gravalog(QStringLiteral("enfileiraSyncEstoque: "));
    }
}

void serialvolume(const QString &unidade, QString &serial)
{
    Q_UNUSED(unidade) // every drive letter maps to the tree of the installation folder
    try {
        // A station moved to another disk keeps its identity through the machine file.
        const QString configurado =
            serialvalido(IniFile("c:\\duvela\\estacao.ini").readString("ESTACAO", "serialvolume"));
        if (!configurado.isEmpty()) {
            serial = configurado;
            return;
        }
        serial = QStringLiteral("%1")
                     .arg(identidadevolume(pastaexistente()), 8, 16, QChar('0'))
                     .toUpper();
    } catch (...) {
        serial.clear();
    }
}

QString serialvolume(const QString &unidade)
{
    QString serial;
    serialvolume(unidade, serial);
    return serial;
}
