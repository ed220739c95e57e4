#include "numeracao.h"

#include "erros.h"
#include "gravacao.h"
#include "mensagens.h"
#include "uaguarde.h"
#include "ugeral.h"

#include <QApplication>
#include <QStringList>
#include <limits>

namespace {

const QString buscando = QStringLiteral("Buscando numeração no servidor");

// Generators that MySQL keeps as counter tables named like the generator: the document
// numbers must never go back, so their rows stay.
const QStringList contadoresPrincipal = {"GEN_PRODUTOS_ID",
                                         "GEN_COTACAO_ID",
                                         "GEN_RESERVA_ID",
                                         "GEN_ANDAOS_ID",
                                         "GEN_ENTREGAS_ID",
                                         "GEN_PEDIDOS_ID",
                                         "GEN_FECORCA_ID",
                                         "GEN_FECORCATEMP_ID",
                                         "GEN_SAIDAS_ID",
                                         "GEN_PDV_ID",
                                         "ORCAMENTO",
                                         "GEN_INUTNFE_ID",
                                         "GEN_FEC_NOTA_ID",
                                         "GEN_ENTRADAS_ID",
                                         "GEN_CETIQ_ID",
                                         "GEN_INSTRUCOESEXPORTA_ID",
                                         "GEN_NUMERO_CONFCEGA",
                                         "GEN_ID_MDFE_NUMERONOTA",
                                         "GEN_ID_MDFE_MUNCARREGAMENTO",
                                         "GEN_ID_MDFE_UFPERCURSO",
                                         "GEN_ID_MDFE_NUMERONOTAPRODUCAO",
                                         "GEN_LOJAS_SENHA"};
const QStringList familiasPrincipal = {"GEN_LOJAS_NFE", "GEN_LOJAS_RPS", "GEN_LOJAS_NFCE"};

const QStringList contadoresServidor = {"GEN_PRODUTOS_ID", "GEN_COTACAO_ID",  "GEN_RESERVA_ID",
                                        "GEN_ANDAOS_ID",   "GEN_ENTREGAS_ID", "GEN_PEDIDOS_ID",
                                        "GEN_FECORCA_ID",  "GEN_SAIDAS_ID",   "GEN_FEC_NOTA_ID",
                                        "GEN_ENTRADAS_ID", "GEN_CETIQ_ID",    "GEN_LOJAS_SENHA"};
const QStringList familiasServidor = {"GEN_LOJAS_NFE", "GEN_LOJAS_NFCE"};

bool dafamilia(const QString &nome, const QStringList &familias)
{
    for (const QString &f : familias)
        if (nome.startsWith(f, Qt::CaseInsensitive)) return true;
    return false;
}

bool contador(const QString &nome, const QStringList &contadores, const QStringList &familias)
{
    return contadores.contains(nome, Qt::CaseInsensitive) || dafamilia(nome, familias);
}

// "GEN_CLIENTES_ID" numbers the table CLIENTES: the text between the first two underscores.
QString tabeladogerador(const QString &nome)
{
    const int primeiro = nome.indexOf('_');
    if (primeiro < 0) return nome.trimmed();
    const int segundo = nome.indexOf('_', primeiro + 1);
    const int fim = segundo < 0 ? nome.size() : segundo;
    return nome.mid(primeiro + 1, fim - primeiro - 1).trimmed();
}

QString geradorfirebird(const QString &nome)
{
    return "select coalesce(gen_id(" + nome + ",1),0) as campo from rdb$database";
}

// The MySQL emulation of Pgenerator as its statements, run one after the other on one
// connection: the insert, the removal of an ordinary table's dummy row, the read of the value.
QStringList emulacaoprincipal(const QString &nome, const QString &chavepedida)
{
    const bool especial = contador(nome, contadoresPrincipal, familiasPrincipal);
    const QString tabela = especial ? nome : tabeladogerador(nome);
    QString chave = chavepedida.trimmed().isEmpty() ? QStringLiteral("CODIGO") : chavepedida;
    if (dafamilia(nome, familiasPrincipal)) chave = QStringLiteral("CODIGO");

    QStringList partes;
    if (nome == "GEN_SUBGRUPO_ID")
        partes << "insert into SUBGRUPO(CODIGO,subgrupo) values(null,99999);";
    else if (nome == "GEN_BANCOS_ID")
        partes << "insert into BANCOS(CODIGO,BANCO) values(null,0);";
    else if (nome == "GEN_SALDOCLI_ID")
        partes << "insert into saldocli(codigo,cliente) values(null,99999);";
    else
        partes << "insert into " + tabela + "(" + chave + ") values(null);";
    if (!especial)
        partes << "delete from " + tabela + " where " + chave + "=(select last_insert_id());";
    partes << "select coalesce(last_insert_id(),0) as ultcodigo;";
    return partes;
}

// Runs the statements on the dataset's connection, the last one opened. A batch that
// inserts and deletes runs in a transaction of its own, so that a failed delete does not
// leave the dummy row behind.
void rodalote(Dataset &q, const QStringList &partes)
{
    TConexao &c = *q.conexao();
    const bool propria = partes.size() > 2 && !c.emTransacao();
    if (propria) c.iniciaTransacao();
    try {
        for (int i = 0; i + 1 < partes.size(); ++i)
            q.execSql(partes[i]);
        q.open(partes.last());
        if (propria) c.commit();
    } catch (...) {
        if (propria) c.rollback();
        throw;
    }
}

int valormysql(const Campo &campo)
{
    bool ok = false;
    const int v = ("0" + campo.asString().trimmed()).toInt(&ok);
    return ok ? v : 0;
}

// The wait window while the number is read, gone when the read ends, whichever way it ends.
// It takes no focus, so the keys typed meanwhile stay where the operator types; a wait window
// already up (the caller's) is the shared one again afterwards.
class Aguardando
{
public:
    Aguardando()
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
            mensageiro().aguarde(QStringLiteral("aguarde"), buscando);
            return;
        }
        m_janela = new Taguarde;
        m_janela->setTexto(buscando);
    }
    ~Aguardando()
    {
        try {
            if (m_janela)
                delete m_janela.data();
            else
                mensageiro().aguarde(QStringLiteral("aguarde"), {});
        } catch (...) {
        }
        aguarde = m_anterior;
    }
    Aguardando(const Aguardando &) = delete;
    Aguardando &operator=(const Aguardando &) = delete;

private:
    QPointer<Taguarde> m_anterior = aguarde;
    QPointer<Taguarde> m_janela;
};

QString lojasincronizada()
{
    try {
        Dataset &lojas = geral->clientlojas;
        if (lojas.active() && lojas.hasField("servidorsincronizado"))
            return lojas.fieldByName("servidorsincronizado").asString().trimmed();
    } catch (...) {
    }
    return {};
}

} // namespace

int Pgenerator(const QString &gerador, const QString &chave)
{
    if (!geral) return 0;
    // Generators are upper case in the database, whatever the caller wrote.
    const QString nome = gerador.trimmed().toUpper();
    Dataset &q = geral->sqlgenerator;
    QString instrucao = geradorfirebird(nome);
    int valor = 0;
    try {
        q.close();
        // The MySQL emulation only for a MySQL connection, whatever dialect a form chose.
        geral->conexao.conecta();
        const bool mysql = geral->conexao.ehMySql();
        QStringList partes{instrucao};
        if (mysql) {
            partes = emulacaoprincipal(nome, chave);
            for (QString &p : partes)
                p = traduzsql(p);
            instrucao = partes.join(QString());
        }
        // The wait window stands while the generator answers.
        {
            Aguardando espera;
            rodalote(q, partes);
        }
        if (!q.isEmpty())
            valor =
                mysql ? valormysql(q.fieldByName("ultcodigo")) : q.fieldByName("campo").asInteger();
    } catch (const std::exception &e) {
        valor = 0;
        aviso("Erro ao gerar código de controle (Pgenerator) " + instrucao + "  " + textoerro(e));
    } catch (...) {
        valor = 0;
        aviso("Erro ao gerar código de controle (Pgenerator) " + instrucao + "  ");
    }
    q.close();
    return valor;
}

int codigoclienteservidor(TConexao &c)
{
    c.conecta();
    Dataset q(&c, QStringLiteral("codigoclienteservidor"));
    if (c.ehMySql()) {
        // A row inserted and taken away again, on one connection and in one transaction so the
        // placeholder never shows: the table's own numbering runs past every key it holds.
        rodalote(q, {QStringLiteral("insert into CLIENTES(codigo) values(null)"),
                     QStringLiteral("delete from CLIENTES where codigo=(select last_insert_id())"),
                     QStringLiteral("select coalesce(last_insert_id(),0) as ultcodigo")});
        const int codigo = q.isEmpty() ? 0 : valormysql(q.field(0));
        if (codigo < 1) throw ErroBanco(QStringLiteral("o servidor não deu código para o cliente"));
        return codigo;
    }
    q.open(geradorfirebird(QStringLiteral("GEN_CLIENTES_ID")));
    qint64 codigo = q.isEmpty() ? 0 : q.field(0).asLargeInt();
    for (int vez = 0; vez < 3; ++vez) {
        Dataset tem(&c, QStringLiteral("codigoclienteservidor"));
        tem.open("select count(*),coalesce(max(codigo),0) from clientes where codigo>=" +
                 QString::number(codigo));
        if (tem.field(0).asInteger() == 0) break;
        // the generator behind the table: moved past its highest code in one step
        q.open("select gen_id(GEN_CLIENTES_ID," +
               QString::number(tem.field(1).asLargeInt() + 1 - codigo) + ") from rdb$database");
        codigo = q.field(0).asLargeInt();
    }
    if (codigo < 1 || codigo > std::numeric_limits<int>::max())
        throw ErroBanco(QStringLiteral("o servidor não deu código para o cliente"));
    return int(codigo);
}

int proximocodigo(const QString &gerador, const QString &chave)
{
    if (!geral) return 0;
    // the customers have one numbering on the server, whoever asks for it by name
    if (gerador.trimmed().compare(QLatin1String("GEN_CLIENTES_ID"), Qt::CaseInsensitive) == 0) {
        try {
            return codigoclienteservidor(geral->pdv);
        } catch (const std::exception &e) {
            if (geral->tipobancodedados == 1)
                erro("Erro ao gerar código de controle (Pgenerator): " + textoerro(e));
            return 0;
        }
    }
    Dataset &q = geral->sqldiversos3;
    int valor = 0;
    try {
        q.close();
        // The server's own engine decides, not the dialect the main connection is in.
        geral->pdv.conecta();
        const bool mysql = geral->pdv.ehMySql();
        QStringList partes;
        if (!mysql) {
            partes << geradorfirebird(gerador);
        } else {
            const QString nome = gerador.trimmed();
            const QString tabela =
                contador(nome, contadoresServidor, familiasServidor) ? nome : tabeladogerador(nome);
            const QString coluna =
                dafamilia(nome, familiasServidor) ? QStringLiteral("CODIGO") : chave;
            if (coluna.trimmed().isEmpty()) return 0;
            partes << "insert into " + tabela + "(" + coluna + ") values(null);"
                   << "select coalesce(last_insert_id(),0) as auto_increment;";
        }
        rodalote(q, partes);
        if (!q.isEmpty())
            valor = mysql ? valormysql(q.fieldByName("auto_increment"))
                          : q.fieldByName("campo").asInteger();
    } catch (const std::exception &e) {
        valor = 0;
        if (geral->tipobancodedados == 1) {
            if (!lojasincronizada().isEmpty())
                aviso("Erro ao gerar código de controle (Impossível continuar com esta operação)\r"
                      "Verifique a conexão com o servidor de sincronização");
            else
                erro("Erro ao gerar código de controle (Pgenerator): " + textoerro(e));
        }
    } catch (...) {
        valor = 0;
    }
    q.close();
    return valor;
}

bool reiniciagerador(const QString &gerador)
{
    if (!geral) return false;
    const QString nome = gerador.trimmed().toUpper();
    try {
        geral->conexao.conecta();
    } catch (const std::exception &) {
        return false;
    }
    if (!geral->conexao.ehMySql()) return gravabanco("SET GENERATOR " + nome + " TO 0");
    // MySQL numbers a counter's table from the highest row it holds: emptied, and the
    // numbering set back, its next row is 1 again
    if (!contador(nome, contadoresPrincipal, familiasPrincipal)) return false;
    return gravabanco("delete from " + nome) &&
           gravabanco("alter table " + nome + " auto_increment=1");
}
