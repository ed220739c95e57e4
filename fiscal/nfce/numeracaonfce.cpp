// Numbering and preparation of the sale's NFC-e (configura1), and which numbers already taken
// bind the station's production counter.
#include "construcaonfce.h"
#include "emissaonfce.h"

#include "arquivosfiscais.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/numeracao.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

#include <QFile>
#include <QRandomGenerator>

using namespace construcao;

namespace {

// The key's numeric code: eight digits drawn at random, never the note's number, so that one
// key tells nothing of the store's other keys.
int sorteiacodigo(int numero)
{
    for (;;) {
        const int c = int(QRandomGenerator::system()->bounded(1, 100000000));
        if (c != numero) return c;
    }
}

// The number and the sale's two rows, with the counter's own update and the key's numeric
// code, in one transaction: a stop of the till leaves either all of them or none, so a number
// is never lost between the counter and the sale, nor given twice.
void gravanumero(int numven, int numero, const QString &contador)
{
    QString bloco = contador.isEmpty() ? QString() : contador + ";\n";
    bloco += "update fec_nota set nronotafe=" + N(numero) +
             ",codigonumerico=" + N(sorteiacodigo(numero)) + " where numero=" + N(numven) + ";\n";
    bloco += "update fec_saidas set nronotafe=" + N(numero) + " where numero=" + N(numven) + ";";
    if (!gravacaodebloco(bloco))
        throw ErroBanco(QStringLiteral("Erro ao gravar o número da NFC-e: ") +
                        ultimafalhagravacao());
}

// The next test number of the store, from the counter on the server that every station of the
// store shares: raised and read back in one transaction of the server, so that two stations
// never take one number. 0 when the server cannot give it.
int proximonumerohomologacao(Dataset &servidor, int loja)
{
    TConexao &c = *servidor.conexao();
    // A transaction somebody else left open is theirs: nothing here may roll it back.
    try {
        c.iniciaTransacao();
    } catch (const std::exception &) {
        return 0;
    }
    try {
        c.executa("update lojas set nnotatestenfce=coalesce(nnotatestenfce,0)+1 where codigo=" +
                  N(loja));
        servidor.close();
        servidor.open("select coalesce(nnotateste,0) as nnotateste,coalesce(nnotatestenfce,0) as "
                      "nnotatestenfce from lojas where codigo=" +
                      N(loja));
        const int numero =
            servidor.isEmpty() ? 0 : servidor.fieldByName("nnotatestenfce").asInteger();
        servidor.close();
        if (numero <= 0) {
            c.rollback();
            return 0;
        }
        c.commit();
        return numero;
    } catch (const std::exception &) {
        try {
            c.rollback();
        } catch (...) {
        }
        return 0;
    }
}

// The environment (tpAmb) of a sale's stored note, read from its file here: the one the
// stored reference names, else the one of its key in the folder of notes (a reference "S3" or
// "BANCO" leaves the local file there). 0 when no file can be read.
int ambientedanota(const QString &referencia, const QString &chave)
{
    const QString r = referencia.trimmed();
    QString arquivo;
    if (!r.isEmpty() && r.toUpper() != QLatin1String("S3") && r.toUpper() != QLatin1String("BANCO"))
        arquivo = caminho(r);
    if (arquivo.isEmpty() || !QFile::exists(arquivo)) arquivo = notavalidalocal(chave);
    QFile f(arquivo);
    if (arquivo.isEmpty() || !f.open(QIODevice::ReadOnly)) return 0;
    return nfe::textoxml(nfe::elementoxml(f.readAll(), "ide"), "tpAmb").trimmed().toInt();
}

} // namespace

int numeroproducaoacima(int serie, qint64 acima)
{
    Dataset q(&geral->conexao);
    q.open("select nronotafe,caminhonfe,idnotafe from fec_nota where coalesce(modelo," +
           quoted({}) + ")<>" + quoted(QStringLiteral("59")) + " and (coalesce(nserie," +
           quoted({}) + ")=" + quoted({}) + " or nserie=" + quoted(N(serie)) +
           ") and nronotafe>" + N(acima) + " order by nronotafe desc");
    for (q.first(); !q.eof(); q.next())
        if (ambientedanota(q.field(1).asString(), q.field(2).asString()) != 2)
            return q.field(0).asInteger();
    return 0;
}

QList<int> vendaspendenteshomologacao()
{
    const QString vazio = quoted({});
    Dataset q(&geral->conexao);
    q.open("select numero,caminhonfe,idnotafe from fec_nota where coalesce(nronotafe,0)<>0 and "
           "coalesce(modelo," +
           vazio + ")<>" + quoted(QStringLiteral("59")) + " and upper(coalesce(situacaonfe," +
           vazio + ")) not in (" + quoted(QStringLiteral("NFE ACEITA")) + "," +
           quoted(QStringLiteral("NFE CANCELADA")) + "," +
           quoted(QStringLiteral("NFE INUTILIZADA")) + "," +
           quoted(QStringLiteral("NFE DENEGADA")) + ") order by numero");
    QList<int> r;
    for (q.first(); !q.eof(); q.next())
        if (ambientedanota(q.field(1).asString(), q.field(2).asString()) != 1)
            r << q.field(0).asInteger();
    return r;
}

int codigonumericonfce(int numven, int numero)
{
    const QString ler = "select coalesce(codigonumerico,0) from fec_nota where numero=" + N(numven);
    Dataset q(&geral->conexao);
    q.open(ler);
    int codigo = q.isEmpty() ? 0 : q.field(0).asInteger();
    if (codigo > 0 && codigo != numero) return codigo;
    // a sale numbered without one: drawn now and kept, then read back as kept
    if (!gravabanco("update fec_nota set codigonumerico=" + N(sorteiacodigo(numero)) +
                    " where numero=" + N(numven) +
                    " and (coalesce(codigonumerico,0)=0 or codigonumerico=" + N(numero) + ")"))
        throw ErroBanco("Erro ao gravar o código da NFC-e: " + ultimafalhagravacao());
    q.open(ler);
    codigo = q.isEmpty() ? 0 : q.field(0).asInteger();
    if (codigo <= 0) throw ErroBanco(QStringLiteral("Venda não encontrada"));
    return codigo;
}

void EmissaoNFCe::configura1()
{
    coderro = 0;
    totaldesconto = totalbaseicm = totalicms = totalvoutro = Money();
    totaldosprodutos = totaldosservicos = totaldoiss = totalbasecalculoiss = Money();
    crt = 1;
    const Dataset &loja = geral->clientlojas;
    const QString regime = loja.fieldByName("crt").asString().trimmed();
    if (regime == QLatin1String("2"))
        crt = 2;
    else if (regime == QLatin1String("3"))
        crt = 3;
    else if (regime == QLatin1String("4"))
        crt = 4;

    mstatus << QStringLiteral("Inicio");
    geral->clientclientes.close();
    try {
        geral->clientclientes.open("select * from clientes where codigo=" +
                                   N(sqlfecnota.fieldByName("cliente").asInteger()));
    } catch (const std::exception &e) {
        throw ErroBanco("Erro ao ler o cliente da NFC-e: " + textoerro(e));
    }
    mstatus << QStringLiteral("Inicio 2") << QStringLiteral("Gerando Número");

    const int loja_codigo = geral->codigogeraldaloja;
    const int jatem = sqlfecnota.fieldByName("nronotafe").asInteger();
    const Campo ambiente = loja.fieldByName("nfetipoambiente");
    int numero = 0;
    if (!ambiente.isNull() && ambiente.asInteger() == 1) {
        // Production, the station's own counter
        if (jatem != 0) {
            numero = jatem;
        } else {
            // The station numbers its series alone, whatever window hosts the emission: a
            // second source (the store-wide generator of another host) would hand out the
            // numbers this counter gives too, in the same series.
            sqldiversos.close();
            try {
                sqldiversos.open("select coalesce(ultimanotamod65,0) as ultimanotamod65 from "
                                 "lojas where codigo=" +
                                 N(loja_codigo));
            } catch (const std::exception &e) {
                throw ErroBanco("Erro ao ler a numeração da NFC-e: " + textoerro(e));
            }
            // Without the store's row the counter would read 0 and not move: every sale
            // would get number 1.
            if (sqldiversos.isEmpty())
                throw ErroBanco("Não achei a loja " + N(loja_codigo) +
                                " no banco do caixa para numerar a NFC-e");
            numero = sqldiversos.fieldByName("ultimanotamod65").asInteger() + 1;
            sqldiversos.close();
            gravanumero(numven, numero,
                        "update lojas set ultimanotamod65=" + N(numero) +
                            " where codigo=" + N(loja_codigo));
            if (!geral->clientlojas.sql().isEmpty()) geral->clientlojas.reabresemperder();
        }
    } else {
        // Homologation, the store's counter on the server; refused where the column is there
        (void)gravabanco(QStringLiteral("alter table lojas add nnotatestenfce integer"));
        if (jatem != 0) {
            numero = jatem;
        } else {
            numero = proximonumerohomologacao(sqldiversosretaguarda, loja_codigo);
            if (numero == 0) {
                coderro = 2;
                return;
            }
            gravanumero(numven, numero,
                        "update lojas set nnotatestenfce=" + N(numero) +
                            " where codigo=" + N(loja_codigo));
        }
    }
    nronota = N(numero);
    lnfce = nronota;
    mstatus << "Número Gerado com sucesso: " + nronota;
    ufdestino =
        geral->clientclientes.active() && !geral->clientclientes.isEmpty()
            ? tiraacentos(geral->clientclientes.fieldByName("ufr").asString()).trimmed().toUpper()
            : QString();
}
