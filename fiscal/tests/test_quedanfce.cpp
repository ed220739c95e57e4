// A till killed while it issues a sale's NFC-e, at each cut point of the numbering, the
// signature, the stored note, the authority's answer and its record, and of the copy a full
// disk leaves in the database: issued again, the sale has one number, the counter moved once,
// the authority holds one note for that number, and the sale is "NFe Aceita" with the key of
// its stored file, whole with its protocol. A till killed while it records the
// cancellation of an authorised note: cancelled again, the note, its audit line and the server's
// commands are there once.
#include "apoioemissao.h"

#include "platform/disco/arquivointeiro.h"
#include "testsupport/processofilho.h"

#include <QThread>
#include <cerrno>

using namespace apoioemissao;

namespace {

const char *variavelcorte = "BALCORA_EMISSAO_CORTE";
// Set: the notes' folder fills once the signed note is stored, so the authorised note waits in
// the database.
const char *variavelcheio = "BALCORA_EMISSAO_CHEIO";
const char *marca = "CORTE-EMISSAO";

} // namespace

// The child: issues the sale the parent prepared and is killed at the statement it was told
// ("text|occurrence"), or stops once the sale is issued.
TEST(QuedaNFCe, EmissaoFilha)
{
    const QString corte = QString::fromUtf8(qgetenv(variavelcorte));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    const QString padrao = corte.section('|', 0, 0);
    const int vez = corte.section('|', 1, 1).toInt();
    const int numven = qEnvironmentVariableIntValue("BALCORA_EMISSAO_VENDA");
    MensageiroRoteiro roteiro;
    criageral();
    Loja::preparageral();
    defineaceleracao(100);
    int vistos = 0;
    defineganchogravacao([&](const QString &sql) {
        if (vez > 0 && sql.startsWith(padrao) && ++vistos == vez) esperanamarca(marca);
    });
    int notas = 0;
    if (qEnvironmentVariableIsSet(variavelcheio))
        defineganchoarquivo([&](const QString &c) {
            return c.contains(QLatin1String("/nfe/validas/")) && ++notas > 1 ? ENOSPC : 0;
        });
    {
        Tfgeranfce f;
        gera(f, numven);
        f.bsairClick();
    }
    esperanamarca(marca);
}

TEST(QuedaNFCe, AKilledEmissionIsIssuedOnceUnderOneNumber)
{
    struct Corte
    {
        const char *padrao;
        int vez;
        bool cheio = false;          // the authorised note refused by a full disk
        const char *guardadas = "0"; // authorised notes the stop left kept in the database
    };
    const Corte cortes[] = {
        {"update fec_nota set tipoemissao", 1},         // numbered, being built
        {"update fec_nota set caminhonfe", 1},          // signed and written, not recorded
        {"update fec_nota set contadordeconsultas", 1}, // stored, not sent
        {"update fec_nota set nrecibo", 1},             // authorised, the answer not recorded
        {"update flags set numerovenda", 1},            // recorded
        {"", 0},                                        // not killed
        // the disk refused the authorised note: before its copy is kept in the database, and
        // once kept, before the answer is recorded; the till again finds space
        {"insert into arquivospendentes", 1, true},
        {"update fec_nota set nrecibo", 1, true, "1"},
    };
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez) +
                     (c.cheio ? ", the disk full" : ""));
        Emissora loja;
        const int numven = Emissora::duasvendas();
        qputenv("BALCORA_EMISSAO_VENDA", QByteArray::number(numven));
        if (c.cheio)
            qputenv(variavelcheio, "1");
        else
            qunsetenv(variavelcheio);
        geral->conexao.desconecta();
        const ProcessoFilho filho =
            matanamarca(variavelcorte, QString::fromLatin1(c.padrao) + "|" + N(c.vez),
                        QStringLiteral("QuedaNFCe.EmissaoFilha"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        Loja::abrelojas();
        EXPECT_EQ(valor(QStringLiteral("select count(*) from arquivospendentes")), c.guardadas);
        // the till again: the sale is issued
        {
            Tfgeranfce f;
            gera(f, numven);
            f.bsairClick();
        }
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        EXPECT_EQ(campo(numven, "nronotafe"), "78");
        EXPECT_EQ(valor(QStringLiteral("select ultimanotamod65 from lojas")), "78");
        EXPECT_EQ(valor("select nronotafe from fec_saidas where numero=" + N(numven)), "78");
        const auto notas = loja.sefaz.notas();
        ASSERT_EQ(notas.size(), 1u);
        EXPECT_EQ(notas[0].numero, 78);
        const QByteArray guardada = arquivo(campo(numven, "caminhonfe"));
        EXPECT_EQ(campo(numven, "idnotafe"), notas[0].chave);
        EXPECT_TRUE(guardada.contains("Id=\"NFe" + notas[0].chave.toUtf8() + "\""));
        EXPECT_EQ(nfe::elementoxml(guardada, "NFe"), nfe::elementoxml(notas[0].nfe, "NFe"));
        EXPECT_EQ(campo(numven, "nprotocolo"), notas[0].nProt);
        EXPECT_EQ(nfe::validaxml(guardada, esquemas(), QStringLiteral("procNFe_v4.00.xsd")),
                  QStringList());
        EXPECT_EQ(valor(QStringLiteral("select count(*) from arquivospendentes")), "0");
    }
    qunsetenv(variavelcheio);
}

// ---- a till killed while it records a cancellation the authority took ----

namespace {

const char *variavelcancelamento = "BALCORA_CANCELAMENTO_CORTE";

// The sale's mark, the stock of its products and the sale's movements.
QStringList fotoestoque(int numven)
{
    QStringList foto;
    foto << "venda " + valor("select coalesce(status,'-') from fec_saidas where numero=" +
                             N(numven));
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select codigo,cast(estoque as integer) from estoque where codigo in "
                          "(1,2) and codloja=1 order by codigo"));
    for (d.first(); !d.eof(); d.next())
        foto << "estoque " + d.field(0).asString() + "=" + d.field(1).asString();
    d.open("select codigo_produto,tipomovimento,cast(quantidade as integer),historico from "
           "extprod where numerovenda=" +
           N(numven) + " order by codigo");
    for (d.first(); !d.eof(); d.next())
        foto << nomesvenda("movimento " + d.field(0).asString() + " " + d.field(1).asString() +
                               " " + d.field(2).asString() + " " + d.field(3).asString() + " ",
                           numven)
                    .replace(": " + N(numven) + " ", QStringLiteral(": VENDA "));
    return foto;
}

// What the cancellation leaves of sale `numven`, its key and number written as names: the note's
// record (its protocol that of the stored event), the sale's mark and the stock it gave back,
// the audit lines and the server's commands, those `enviados` sent already first.
QStringList fotocancelamento(int numven, const QStringList &enviados)
{
    const QString chave = campo(numven, "idnotafe");
    const QString protocolo = campo(numven, "nprotocolocancelamento");
    const QString evento = campo(numven, "caminhonfecancelamento");
    const QByteArray retorno = nfe::elementoxml(arquivo(evento), "retEvento");
    QStringList foto;
    foto << nomesvenda(valor("select situacao||' '||situacaonfe||' '||caminhonfecancelamento "
                             "from fec_nota where numero=" +
                             N(numven)),
                       numven, {{chave, QStringLiteral("CHAVE")}})
         << "evento " + nfe::textoxml(retorno, "cStat") + " protocolo " +
                (nfe::textoxml(retorno, "nProt") == protocolo &&
                         !nfe::textoxml(retorno, "nProt").isEmpty()
                     ? QStringLiteral("o do evento")
                     : "'" + protocolo + "'");
    return foto + fotoestoque(numven) +
           auditoriaefila(numven, QStringLiteral("CANCELOU O NFC-e"),
                      {{chave, QStringLiteral("CHAVE")}, {protocolo, QStringLiteral("PROTOCOLO")}},
                      enviados);
}

} // namespace

// The child: cancels the authorised note of the sale the parent prepared, killed at the cut
// its parent set, or once the cancellation is over.
TEST(QuedaNFCe, CancelamentoFilho)
{
    const QString corte = cortedopai(variavelcancelamento);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    const int numven = qEnvironmentVariableIntValue("BALCORA_EMISSAO_VENDA");
    MensageiroRoteiro roteiro;
    criageral();
    Loja::preparageral();
    geral->semtrafego = true;
    defineaceleracao(100);
    paranocorte(corte, marca);
    cancela(roteiro, numven);
    esperanamarca(marca);
}

// On a till standing alone, killed at each statement of the cancellation's record, the sale's
// mark and the stock it gives back, the server's copy and its command, or once the commands are
// queued and the record not, the till cancels again, the traffic program having sent whatever
// was queued: a note left uncancelled is recorded once (the authority then knows the event as a
// duplicate) with its sale marked, its goods back once and the commands queued no second time;
// one recorded is refused. The tables end as the uninterrupted run's, and the server gets each
// command once.
TEST(QuedaNFCe, AKilledCancellationIsRecordedOnceAndItsCommandsQueuedOnce)
{
    struct Corte
    {
        const char *padrao;
        int vez;
        bool depois;  // once the statement's transaction has committed
        int nafila;   // commands the stop left queued
        bool gravado; // the note recorded cancelled, as the stop left it
        // the retry by a user whose settings put other words in the command (",flagvenda=1")
        bool outrousuario = false;
    };
    const Corte cortes[] = {
        // not killed: what every cut must end as
        {"", 0, false, 2, true},
        // the authority took it, nothing recorded
        {"update fec_nota set situacao", 1, false, 0, false},
        // the note's record written, the sale being marked, its goods coming back
        {"update fec_saidas set status", 1, false, 0, false},
        {"update estoque", 1, false, 0, false},
        {"insert into extprod", 2, false, 0, false},
        // the note's record written, not committed
        {"insert into AUDITORIA", 1, false, 0, false},
        // the server's copy being queued
        {"insert into ENVREC", 1, false, 0, false},
        // the copy written, the command being queued
        {"insert into ENVREC", 2, false, 0, false},
        // the copy and its mark written, the command's mark being written
        {"insert into ENFILEIRADOS", 2, false, 0, false},
        // both queued, the record not committed
        {"insert into ENFILEIRADOS", 1, true, 2, false},
        // the same, retried by a user of the other setting
        {"insert into ENFILEIRADOS", 1, true, 2, false, true},
    };
    QStringList ininterrupto;
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez) +
                     (c.depois ? " committed" : "") + (c.outrousuario ? ", another user" : ""));
        Emissora loja;
        loja.inst.escreve(QStringLiteral("estacao.ini"),
                          QStringLiteral("[ESTACAO]\r\nserialvolume=0a1b2c3d\r\n"));
        const int numven = Emissora::duasvendas();
        sql("update fec_nota set numeroservidor=9001 where numero=" + N(numven));
        geral->semtrafego = true;
        itensvendidos(numven);
        {
            Tfgeranfce f;
            gera(f, numven);
            f.bsairClick();
        }
        ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        EXPECT_TRUE(executatrafego(QStringLiteral("delete from envrec")));
        qputenv("BALCORA_EMISSAO_VENDA", QByteArray::number(numven));
        geral->conexao.desconecta();
        geral->trafego.desconecta();
        const ProcessoFilho filho =
            matanamarca(variavelcancelamento,
                        QString::fromLatin1(c.padrao) + "|" + N(c.vez) +
                            (c.depois ? "|" + cortedepois : QString()),
                        QStringLiteral("QuedaNFCe.CancelamentoFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        Loja::abrelojas();
        const QStringList enviados = enviafila();
        EXPECT_EQ(enviados.size(), c.nafila) << s(enviados.join('\n'));
        const bool gravado = campo(numven, "situacaonfe") == QLatin1String("NFe Cancelada");
        EXPECT_EQ(gravado, c.gravado);
        if (c.outrousuario) {
            sql(QStringLiteral("update or insert into param3(codigo,PARAM216) values(1,'TRUE') "
                               "matching(codigo)"));
            geral->clientparam3.open(QStringLiteral("select * from param3 where codigo=1"));
        }
        // the operator cancels again
        if (gravado) {
            definerespostamodal([](QDialog &d) {
                ADD_FAILURE() << "asked again: " << d.objectName().toStdString();
                return int(QDialog::Rejected);
            });
            Tfgeranfce f;
            f.fazercancelamento = true;
            gera(f, numven);
            EXPECT_FALSE(f.cancelou);
            f.bsairClick();
            definerespostamodal({});
            const auto textos = loja.roteiro.textos();
            EXPECT_EQ(textos.empty() ? QString() : textos.back(),
                      "Esta NFC-e não pode ser cancelada - status: NFe Cancelada");
        } else {
            cancela(loja.roteiro, numven);
        }
        const QStringList foto = fotocancelamento(numven, enviados);
        if (ininterrupto.isEmpty()) {
            ininterrupto = foto;
            EXPECT_EQ(foto.size(), 14) << s(foto.join('\n'));
            // the sale marked, the two products back, once
            for (const char *l :
                 {"venda EC", "estoque 1=0", "estoque 2=0",
                  "movimento 1 E 1 ACERTO REF.CANCELAMENTO DA VENDA: VENDA ",
                  "movimento 2 E 1 ACERTO REF.CANCELAMENTO DA VENDA: VENDA "})
                EXPECT_EQ(foto.count(QString::fromLatin1(l)), 1) << l << "\n"
                                                                 << s(foto.join('\n'));
            EXPECT_TRUE(foto.value(1).startsWith("evento 135 protocolo o do evento"))
                << s(foto.join('\n'));
            EXPECT_EQ(nfe::validaxml(arquivo(campo(numven, "caminhonfecancelamento")), esquemas(),
                                     QStringLiteral("procEventoCancNFe_v1.00.xsd")),
                      QStringList());
        }
        EXPECT_EQ(foto, ininterrupto);
        EXPECT_EQ(loja.sefaz.notas().at(0).cStat, 101);
    }
}
