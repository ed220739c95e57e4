// The connection handlers of the shared data module and the small connection routines.
#include "criabanco.h"
#include "erros.h"
#include "formularioinicial.h"
#include "inifile.h"
#include "logs.h"
#include "paths.h"
#include "rotinas.h"
#include "ugeral.h"
#include "platform/disco/arquivointeiro.h"

#include <QFile>

namespace {

const QString bancoPadrao = QStringLiteral("c:\\DUVELA\\duvel.fdb");

void parametrosFirebird(TConexao &c, const QString &database, const QString &senha)
{
    c.setParam("DriverID", "FB");
    c.setParam("User_name", "SYSDBA");
    c.setParam("Password", senha);
    c.setParam("ExtendedMetadata", "True");
    c.setParam("SqlDialect", "3");
    c.setParam("Port", "3050");
    c.setParam("Database", database);
}

// What a till that works on a networked database keeps of it, beside caixa.ini: the path it
// last used. A caixa.ini deleted by hand then is not taken for a new installation's lack of one.
const QString marcarede = QStringLiteral("\\duvela\\caixarede.txt");

void anotarede(const QString &caminhoRede)
{
    if (primeiralinha(marcarede) == caminhoRede) return;
    const ResultadoArquivo r = gravaarquivo(caminho(marcarede), (caminhoRede + "\r\n").toUtf8());
    // the till works on; only a caixa.ini lost later would then go unnoticed
    if (!r) gravalog("Não consegui anotar o banco de dados em rede deste caixa: " + r.erro);
}

// The main database: the networked path of caixa.ini, or the file of the installation folder.
// A caixa.ini without a path is refused rather than quietly replaced by the local file, which
// would split the day's sales between two databases; so is a missing one on a till that has
// worked on a networked database (its mark is there). A new installation, or a till that has
// always worked on its own file, has neither and takes the local file.
QString bancoPrincipal(bool *emRede = nullptr)
{
    if (emRede) *emRede = false;
    if (!existe("\\duvela\\caixa.ini")) {
        const QString anterior = primeiralinha(marcarede);
        if (!anterior.isEmpty())
            throw ErroBanco("O arquivo caixa.ini não foi encontrado, mas este caixa trabalha com o "
                            "banco de dados em rede " +
                            anterior +
                            ": restaure o caixa.ini. Para que o caixa passe a usar o banco "
                            "local (duvel.fdb), apague o arquivo caixarede.txt da pasta do "
                            "caixa");
        return bancoPadrao;
    }
    // Notepad's "Unicode" puts a NUL beside every letter: the path would never open.
    QFile arquivo(caminho("\\duvela\\caixa.ini"));
    if (arquivo.open(QIODevice::ReadOnly)) {
        const QByteArray inicio = arquivo.read(2);
        if (inicio == QByteArray("\xFF\xFE", 2) || inicio == QByteArray("\xFE\xFF", 2))
            throw ErroBanco(QStringLiteral("O arquivo caixa.ini está gravado em Unicode (UTF-16): "
                                           "salve-o como texto ANSI ou UTF-8"));
    }
    const QString caminhoRede = primeiralinha("\\duvela\\caixa.ini");
    if (caminhoRede.isEmpty())
        throw ErroBanco(QStringLiteral("O arquivo caixa.ini não informa o caminho do banco de dados"));
    anotarede(caminhoRede);
    if (emRede) *emRede = true;
    return caminhoRede;
}

} // namespace

void Tgeral::conexaoBeforeConnect(TConexao &c)
{
    tipofrente = 0;
    tipobancodedados = 1;
    if (fbalcora) {
        linhapdv = true;
        tipofrente = 1;
    }
    c.setParam("ConnectTimeout", QString::number(prazosconexao().conexao));
    c.setParam("CommandTimeout", "60");
    c.setParam("KeepAlive", "True");
    bool emRede = false;
    const QString banco = bancoPrincipal(&emRede);
    parametrosFirebird(c, banco, senhaadministrador());
    if (emRede) conexaofrentecaixaemrede = true;
}

void Tgeral::pdvBeforeConnect(TConexao &c)
{
    try {
        if (fbalcora) linhapdv = true;
        QString linha1 = QStringLiteral("c:\\duvela\\duvel.fdb");
        if (existe("c:\\duvela\\pdv.ini") && linhapdv) linha1 = lelinhas("c:\\duvela\\pdv.ini", 1).value(0);

        QString servidor, banco, usuario, senha, porta;
        if (!textoentre(linha1, "(", ")").trimmed().isEmpty()) {
            tipoconexaopdv = 2;
            servidor = cripto.CriptoHexToText(textoentre(linha1, "(", ")"));
            senha = cripto.CriptoHexToText(textoentre(linha1, "{", "}"));
            usuario = cripto.CriptoHexToText(textoentre(linha1, "|", "|"));
            banco = cripto.CriptoHexToText(textoentre(linha1, "[", "]"));
            porta = cripto.CriptoHexToText(textoentre(linha1, "#", "#"));
        }
        if (tipoconexaopdv == 2) {
            apontamento = linha1;
            c.limpaParams();
            c.setParam("DriverID", "MySQL");
            c.setParam("Port", porta.trimmed().isEmpty() ? QStringLiteral("3306") : porta.trimmed());
            c.setParam("Server", servidor.trimmed());
            c.setParam("Database", banco);
            c.setParam("User_name", usuario);
            c.setParam("Password", senha);
            c.setParam("ExtendedMetadata", "True");
            c.setParam("SqlDialect", "3");
            c.setParam("ConnectTimeout", QString::number(prazosconexao().conexao));
            tipodoservidor = "mysql";
        } else if (tipobancodedados == 1) {
            apontamento = cripto.TextToCriptoHex(linha1);
            c.limpaParams();
            parametrosFirebird(c, linha1, senhaadministrador());
            c.setParam("DriverName", "FB");
            c.setParam("ConnectTimeout", QString::number(prazosconexao().conexao));
            const QString senhaCifrada = textoentre(linha1, "{", "}");
            if (!senhaCifrada.trimmed().isEmpty()) {
                QString resto = linha1;
                resto.replace("{" + senhaCifrada + "}", " ");
                c.setParam("Database", cripto.CriptoHexToText(resto.trimmed()));
                c.setParam("Password", cripto.CriptoHexToText(senhaCifrada));
            }
            tipodoservidor = "firebird";
        }
    } catch (...) {
        // The connect then fails, or goes on with what was set.
    }
}

void Tgeral::trafegoBeforeConnect(TConexao &c)
{
    // With or without pdv.ini the traffic queue is the same file of the installation folder.
    parametrosFirebird(c, "c:\\duvela\\trafego.fdb", senhaadministrador());
}

void Tgeral::notasBeforeConnect(TConexao &c)
{
    QString local;
    try {
        if (clientlojas.active() && clientlojas.hasField("nfepastaremota"))
            local = clientlojas.fieldByName("nfepastaremota").asString().trimmed();
    } catch (const std::exception &) {
        local.clear();
    }

    QString caminhoNotas, senha;
    const QString tipo = local.toUpper();
    if (tipo == "BANCO" || tipo == "S3") {
        QString principal = conexao.param("Database");
        if (principal.isEmpty()) principal = bancoPrincipal();
        caminhoNotas = principal.toLower().replace("duvel.fdb", "notas.fdb");
    } else {
        const QString senhaCifrada = textoentre(local, "{", "}");
        if (local.contains('{') && local.contains('}')) {
            QString resto = local;
            resto.replace("{" + senhaCifrada + "}", "");
            senha = cripto.CriptoHexToText(senhaCifrada);
            caminhoNotas = cripto.CriptoHexToText(resto.trimmed()).replace("duvel.fdb", "notas.fdb");
        } else {
            caminhoNotas = local;
        }
    }

    if (caminhoNotas.isEmpty() || tipobancodedados != 1) {
        parametrosFirebird(c, "c:\\duvela\\s.fdb", senhaadministrador());
        return;
    }
    parametrosFirebird(c, caminhoNotas, senha.isEmpty() ? senhaadministrador() : senha);
}

void Tgeral::conexaosincronizadorBeforeConnect(TConexao &c)
{
    const QString s = servidorsincronizado;
    const QString porta = cripto.CriptoHexToText(textoentre(s, "#", "#")).trimmed();
    c.limpaParams();
    c.setParam("DriverID", "MySQL");
    c.setParam("Port", porta.isEmpty() ? QStringLiteral("3306") : porta);
    c.setParam("Server", cripto.CriptoHexToText(textoentre(s, "(", ")")).trimmed());
    c.setParam("Database", cripto.CriptoHexToText(textoentre(s, "[", "]")));
    c.setParam("User_name", cripto.CriptoHexToText(textoentre(s, "|", "|")));
    c.setParam("Password", cripto.CriptoHexToText(textoentre(s, "{", "}")));
    c.setParam("ExtendedMetadata", "True");
    c.setParam("SqlDialect", "3");
}

void Tgeral::conectamobileBeforeConnect(TConexao &c)
{
    QString servidor = numeroipservidormysql;
    try {
        if (clientlojas.active() && clientlojas.hasField("ip")) {
            const QString ip = clientlojas.fieldByName("ip").asString().trimmed();
            if (!ip.isEmpty()) servidor = cripto.CriptoHexToText(ip);
        }
    } catch (const std::exception &) {
        // a store row that cannot be read leaves the configured server
    }
    const IniFile servicos("c:\\duvela\\servicos.ini");
    c.limpaParams();
    c.setParam("DriverID", "MySQL");
    c.setParam("Server", servidor.trimmed());
    c.setParam("User_name", "morzan");
    c.setParam("Password", cripto.CriptoHexToText(servicos.readString("SERVICOS", "senhamobile")));
    c.setParam("Database", duvelvorn ? "vornmobile" : "morzanmobile");
    c.setParam("MetaCaseIns", "True");
}

bool servidoreolocal()
{
    if (!geral) return false;
    try {
        if (!geral->pdv.conectado()) geral->pdv.conecta();
        if (!geral->conexao.conectado()) geral->conexao.conecta();
    } catch (const std::exception &) {
        return false;
    }
    for (const char *chave : {"DriverID", "Server", "Port"})
        if (geral->pdv.param(QString::fromLatin1(chave)) !=
            geral->conexao.param(QString::fromLatin1(chave)))
            return false;
    // Windows paths name one file whatever their case ("c:\DUVELA\duvel.fdb").
    const QString a = geral->pdv.param(QStringLiteral("Database"));
    const QString b = geral->conexao.param(QStringLiteral("Database"));
    return a.compare(b, Qt::CaseInsensitive) == 0 || caminho(a) == caminho(b);
}

bool testaconexao(TConexao &conexao)
{
    // A connection not opened yet has its parameters from its handler, as its connect would.
    try {
        if (!conexao.conectado() && conexao.beforeConnect) conexao.beforeConnect(conexao);
        return experimentaconexao(conexao).isEmpty();
    } catch (...) {
        return false;
    }
}

void nomeconexao(const Dataset &query, QString &nome)
{
    if (query.conexao()) nome = query.conexao()->nome();
}

void cnpjloja(QString &cnpj)
{
    cnpj.clear();
    if (!geral) return;
    try {
        geral->sqldiversos.close();
        geral->sqldiversos.open("select cnpj from lojas");
        cnpj = geral->sqldiversos.fieldByName("cnpj").asString();
        geral->sqldiversos.close();
    } catch (...) {
        cnpj.clear();
    }
}

void fechatabelas()
{
    if (!geral) return;
    Tgeral &g = *geral;
    for (Dataset *d : {&g.clientgrade, &g.cliagenda, &g.clientbancos, &g.clientccusto, &g.clientcfop,
                       &g.clientclientes, &g.clientcnota, &g.cliententradas, &g.client_fecentradas,
                       &g.clientfecorca, &g.clientfecsaidas, &g.clientformas, &g.clientfornec,
                       &g.clientgrupos, &g.clilanbanco, &g.clientorcamento, &g.clientpagar,
                       &g.clientprodutos, &g.clientreceber, &g.cliensaidas, &g.clisubgrupo,
                       &g.clitipovend, &g.clienttranspor, &g.clifcaixa, &g.clientgruposc, &g.cliestoque})
        d->close();
}
