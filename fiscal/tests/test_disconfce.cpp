// The NFC-e files on a disk that fills or refuses them at the moment they are written: what the
// authority answered is kept whole, told, printed from the record and written once space
// returns; a contingency note the disk did not take is neither printed nor told issued; a
// stored note lost or damaged goes under the key that was printed, or not at all.
#include "apoioemissao.h"

#include "arquivospendentes.h"
#include "platform/disco/arquivointeiro.h"

#include <QDirIterator>
#include <cerrno>
#include <mutex>

using namespace apoioemissao;

namespace {

// The notes' disk as a test fills it: while full, each file whose local path holds `parte`
// fails with `erro` at the moment it is written, after `deixa` such files went through.
class DiscoNotas
{
public:
    DiscoNotas()
    {
        defineganchoarquivo([this](const QString &c) {
            std::lock_guard l(m_trava);
            if (m_erro == 0 || !c.contains(m_parte)) return 0;
            if (m_deixa > 0) {
                --m_deixa;
                return 0;
            }
            ++recusados;
            return m_erro;
        });
    }
    ~DiscoNotas() { defineganchoarquivo({}); }
    void enche(int erro, const QString &parte, int deixa = 0)
    {
        std::lock_guard l(m_trava);
        m_erro = erro;
        m_parte = parte;
        m_deixa = deixa;
    }
    // space returns
    void libera()
    {
        std::lock_guard l(m_trava);
        m_erro = 0;
    }
    int recusados = 0;

private:
    std::mutex m_trava;
    int m_erro = 0;
    QString m_parte;
    int m_deixa = 0;
};

const char *nomeerro(int erro)
{
    return erro == ENOSPC ? "full" : "unwritable";
}

bool disse(const MensageiroRoteiro &r, const QString &trecho)
{
    for (const QString &t : r.textos())
        if (t.contains(trecho)) return true;
    return false;
}

QString disseram(const MensageiroRoteiro &r)
{
    QStringList l;
    for (const QString &t : r.textos())
        l << t;
    return l.join(u'|');
}

QString pendentes()
{
    return valor(QStringLiteral("select count(*) from arquivospendentes"));
}

// Whether the sale's stored file is its authorised note, whole: the note the authority
// received, with its protocol, valid.
void conferenotaautorizada(const SefazTeste &sefaz, int numven)
{
    const QByteArray proc = arquivo(campo(numven, "caminhonfe"));
    EXPECT_EQ(nfe::validaxml(proc, esquemas(), QStringLiteral("procNFe_v4.00.xsd")), QStringList());
    EXPECT_EQ(nfe::textoxml(nfe::elementoxml(proc, "infProt"), "nProt"),
              campo(numven, "nprotocolo"));
    const QString chave = campo(numven, "idnotafe");
    bool recebida = false;
    for (const SefazTeste::Nota &n : sefaz.notas())
        if (n.chave == chave) recebida = n.nfe == nfe::elementoxml(proc, "NFe");
    EXPECT_TRUE(recebida) << s(chave);
}

// The key a receipt printed through the receipt printer's commands carries in its QR code.
QString chaveimpressa(const Emissora &loja)
{
    const QString qr = qrcodeimpresso(loja.impresso(), loja.inst.arquivo(QStringLiteral("qr.png")));
    return qr.section(u'|', 0, 0).section(QStringLiteral("p="), 1);
}

} // namespace

// The authorised note (its nfeProc) and the cancellation's event, each refused by a full or an
// unwritable folder at the moment it is written: the old file stays whole (the signed note; no
// event), the answer waits in the database, the operator is told at once, the receipt prints
// from the record with its protocol (the event from its copy), and the next emission, space
// back, writes the file whole and drops the copy.
TEST(DiscoNFCe, WhatTheAuthorityAnsweredIsKeptToldPrintedAndWrittenOnceSpaceReturns)
{
    for (const bool evento : {false, true}) {
        for (const int erro : {ENOSPC, EACCES}) {
            SCOPED_TRACE(std::string(evento ? "event" : "authorised note") + ", folder " +
                         nomeerro(erro));
            Emissora loja;
            Emissora::escpos();
            loja.inst.escreve(QStringLiteral("portas.ini"),
                              QStringLiteral("[PORTAS]\r\nLPT1=c:\\duvela\\nfce.prn\r\n"
                                             "[PDF]\r\nLPT1=c:\\duvela\\evento.pdf\r\n"));
            DiscoNotas disco;
            const int numven = Emissora::duasvendas();
            if (!evento) {
                // the signed note goes to the disk; its authorised form does not
                disco.enche(erro, QStringLiteral("/nfe/validas/"), 1);
                Tfgeranfce f;
                gera(f, numven);
                EXPECT_EQ(disco.recusados, 1);
                EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
                ASSERT_EQ(loja.sefaz.notas().size(), 1u);
                const QString nprot = loja.sefaz.notas()[0].nProt;
                EXPECT_EQ(campo(numven, "nprotocolo"), nprot);
                EXPECT_TRUE(disse(loja.roteiro, "A NFC-e foi autorizada pela SEFAZ (protocolo " +
                                                    nprot +
                                                    "), mas o arquivo da nota não pôde ser "
                                                    "gravado"))
                    << s(disseram(loja.roteiro));
                // the old file: the signed note, whole
                const QByteArray guardado = arquivo(campo(numven, "caminhonfe"));
                EXPECT_EQ(nfe::elementoxml(guardado, "NFe"), loja.sefaz.notas()[0].nfe);
                EXPECT_FALSE(guardado.contains("protNFe"));
                EXPECT_EQ(pendentes(), "1");
                // the receipt from the record: the authorised note with its protocol
                QTest::keyClick(&f, Qt::Key_2);
                EXPECT_TRUE(loja.impresso().contains(nprot.toLatin1()))
                    << loja.impresso().toStdString();
                f.bsairClick();
            } else {
                {
                    Tfgeranfce f;
                    gera(f, numven);
                    ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
                    f.bsairClick();
                }
                disco.enche(erro, QStringLiteral("/nfe/eventos/"));
                cancela(loja.roteiro, numven);
                EXPECT_EQ(disco.recusados, 1);
                EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Cancelada");
                EXPECT_TRUE(disse(loja.roteiro, "O cancelamento foi registrado pela SEFAZ "
                                                "(protocolo " +
                                                    campo(numven, "nprotocolocancelamento") +
                                                    "), mas o arquivo do evento não pôde ser "
                                                    "gravado"))
                    << s(disseram(loja.roteiro));
                EXPECT_FALSE(QFile::exists(caminho(campo(numven, "caminhonfecancelamento"))));
                EXPECT_EQ(pendentes(), "1");
                // the event printed from its copy
                const QString impresso = textopdf(loja.inst.arquivo(QStringLiteral("evento.pdf")));
                EXPECT_TRUE(impresso.contains(QLatin1String("CANCELAMENTO DE NFC-e")))
                    << s(impresso);
            }
            // space back: the next sale's emission writes what waited
            disco.libera();
            const int seguinte = Emissora::duasvendas();
            {
                Tfgeranfce f;
                gera(f, seguinte);
                EXPECT_EQ(campo(seguinte, "situacaonfe"), "NFe Aceita");
                f.bsairClick();
            }
            EXPECT_EQ(pendentes(), "0");
            if (evento) {
                EXPECT_EQ(nfe::validaxml(arquivo(campo(numven, "caminhonfecancelamento")),
                                         esquemas(), QStringLiteral("procEventoCancNFe_v1.00.xsd")),
                          QStringList());
            } else {
                conferenotaautorizada(loja.sefaz, numven);
            }
        }
    }
}

// A note issued in contingency that the full or unwritable folder did not take: told, never
// printed nor closed as issued with a file cut or empty; the sale waits for function 8, which
// sends it once space is back.
TEST(DiscoNFCe, AContingencyNoteTheDiskRefusesIsToldNotPrintedAndGoesOnceSpaceReturns)
{
    for (const int erro : {ENOSPC, EACCES}) {
        SCOPED_TRACE(nomeerro(erro));
        Emissora loja;
        Emissora::escpos();
        Loja::parametro(QStringLiteral("param172"), true); // printed by itself once issued
        DiscoNotas disco;
        const int numven = Emissora::duasvendas();
        geral->modocontigencianfce = true;
        disco.enche(erro, QStringLiteral("/nfe/validas/"));
        {
            Tfgeranfce f;
            gera(f, numven);
            EXPECT_EQ(f.coderro, 53);
            EXPECT_EQ(f.painel->text(), "Erro ao gravar xml na pasta");
            EXPECT_TRUE(disse(loja.roteiro, QStringLiteral("A NFC-e não foi emitida")))
                << s(disseram(loja.roteiro));
            EXPECT_FALSE(f.bimprime->isEnabled());
            f.bsairClick();
        }
        EXPECT_TRUE(loja.impresso().isEmpty());
        EXPECT_EQ(campo(numven, "caminhonfe"), "");
        EXPECT_FALSE(QDirIterator(loja.inst.arquivo(QStringLiteral("nfe/validas")), QDir::Files,
                                  QDirIterator::Subdirectories)
                         .hasNext());
        // function 8's list holds it
        EXPECT_EQ(campo(numven, "tipoemissao"), "CONTIGENCIA");
        disco.libera();
        geral->modocontigencianfce = false;
        {
            Tfgeranfce f;
            f.enviacontigencia = true;
            gera(f, numven);
        }
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        ASSERT_EQ(loja.sefaz.notas().size(), 1u);
        conferenotaautorizada(loja.sefaz, numven);
    }
}

// A contingency note printed, its stored file then deleted, cut short, or replaced by another
// note: what reaches the authority is the note of the printed key, built again from the sale
// with its emission type and contingency entry; nothing cut is ever sent. When the sale no
// longer gives that key back (the station's series changed), nothing is sent and the operator
// is told.
TEST(DiscoNFCe, AContingencyNoteLostOrDamagedGoesUnderThePrintedKeyOrNotAtAll)
{
    enum Dano { Apagada, Cortada, Outra, OutraSerie };
    for (const Dano dano : {Apagada, Cortada, Outra, OutraSerie}) {
        SCOPED_TRACE(dano);
        Emissora loja;
        Emissora::escpos();
        const int numven = Emissora::duasvendas();
        geral->modocontigencianfce = true;
        QString impressa;
        {
            Tfgeranfce f;
            gera(f, numven);
            QTest::keyClick(&f, Qt::Key_2);
            impressa = chaveimpressa(loja);
            f.bsairClick();
        }
        geral->modocontigencianfce = false;
        ASSERT_EQ(impressa, campo(numven, "idnotafe"));
        const QString local = caminho(campo(numven, "caminhonfe"));
        const QByteArray guardada = arquivo(campo(numven, "caminhonfe"));
        QFile f(local);
        switch (dano) {
        case Apagada:
        case OutraSerie:
            ASSERT_TRUE(f.remove());
            break;
        case Cortada:
            ASSERT_TRUE(f.resize(guardada.size() / 2));
            break;
        case Outra: {
            // the same note under another key: the file holds no note of this sale
            QByteArray outra = guardada;
            const char ultimo = char('0' + (impressa.back().digitValue() + 1) % 10);
            outra.replace(impressa.toLatin1(), impressa.left(43).toLatin1() + ultimo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(outra);
            f.close();
        } break;
        }
        if (dano == OutraSerie) Loja::loja(QStringLiteral("nseriemod65=2"));
        {
            Tfgeranfce g;
            g.enviacontigencia = true;
            gera(g, numven);
        }
        for (const QByteArray &n : loja.sefaz.nfesrecebidas())
            EXPECT_EQ(nfe::validaxml(n, esquemas()), QStringList());
        if (dano == OutraSerie) {
            EXPECT_TRUE(loja.sefaz.nfesrecebidas().empty());
            EXPECT_TRUE(
                disse(loja.roteiro, QStringLiteral("não pôde ser refeita com a mesma chave")))
                << s(disseram(loja.roteiro));
            EXPECT_NE(campo(numven, "situacaonfe"), "NFe Aceita");
            continue;
        }
        // each case reported on its own
        if (loja.sefaz.notas().size() != 1u) {
            ADD_FAILURE() << loja.sefaz.notas().size() << " notes authorised";
            continue;
        }
        EXPECT_EQ(loja.sefaz.notas()[0].chave, impressa);
        const QByteArray enviada = loja.sefaz.notas()[0].nfe;
        // the very note printed, byte for byte: its emission time is on the receipt, and its
        // digest in the receipt's QR code
        EXPECT_EQ(enviada.toStdString(), nfe::elementoxml(guardada, "NFe").toStdString());
        EXPECT_EQ(nfe::textoxml(enviada, "tpEmis"), "9");
        EXPECT_EQ(nfe::textoxml(enviada, "xJust"),
                  "PROBLEMA DE COMUNICACAO NO COMPUTADOR DO EMISSOR");
        EXPECT_EQ(nfe::textoxml(enviada, "dhCont"), nfe::textoxml(guardada, "dhCont"));
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        conferenotaautorizada(loja.sefaz, numven);
    }
}

// A note sent whose answer was lost, its stored file then cut short: asked for by the key the
// sale keeps, and, the authority not holding it, built again from the sale: the cut file never
// goes.
TEST(DiscoNFCe, ANoteSentWithoutAnswerWhoseFileIsCutIsBuiltAgainNotSentAsItIs)
{
    Emissora loja;
    const int numven = Emissora::duasvendas();
    loja.sefaz.proxima(QStringLiteral("autorizacao"), {SefazTeste::Tipo::Derruba, 0, {}, 1});
    {
        Tfgeranfce f;
        gera(f, numven);
        f.bsairClick();
    }
    ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Gerada");
    QFile cortada(caminho(campo(numven, "caminhonfe")));
    ASSERT_TRUE(cortada.resize(cortada.size() / 2));
    {
        Tfgeranfce f;
        gera(f, numven);
        f.bsairClick();
    }
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    for (const QByteArray &n : loja.sefaz.nfesrecebidas())
        EXPECT_EQ(nfe::validaxml(n, esquemas()), QStringList());
    conferenotaautorizada(loja.sefaz, numven);
}

// A day whose notes' folder fills in the middle: the first sales go as usual; one is authorised
// as the folder fills (its authorised note kept in the database, told); the next ones, online
// and offline, cannot be stored and are told so, neither sent nor printed; space back, the next
// emission writes what waited and the held sales are issued again. At the end every note of the
// day reached the authority, every authorised note's file is whole with its protocol, and
// nothing was told done that was not.
TEST(DiscoNFCe, ADayWhoseNotesFolderFillsInTheMiddleEndsWithEveryNoteAuthorisedAndWhole)
{
    Emissora loja;
    Emissora::escpos();
    // the store goes into contingency by itself when the authority fails; a full disk is no
    // such failure
    Loja::parametro(QStringLiteral("param174"), true);
    DiscoNotas disco;
    std::vector<int> vendas;
    const auto emite = [&](int numven, bool contingencia = false) {
        Tfgeranfce f;
        f.enviacontigencia = contingencia;
        gera(f, numven);
        const bool aceita = f.painel->text().startsWith(QLatin1String("NFC-e Aceita"));
        // a stored contingency note's form closes by itself once the note is authorised
        if (f.isVisible()) f.bsairClick();
        return aceita;
    };
    for (int i = 0; i < 2; ++i) {
        vendas.push_back(Emissora::duasvendas());
        EXPECT_TRUE(emite(vendas.back()));
    }
    // the folder fills between the third sale's signed note and its authorisation
    disco.enche(ENOSPC, QStringLiteral("/nfe/validas/"), 1);
    vendas.push_back(Emissora::duasvendas());
    EXPECT_TRUE(emite(vendas.back()));
    EXPECT_TRUE(disse(loja.roteiro, QStringLiteral("mas o arquivo da nota não pôde ser gravado")));
    // full: a sale online and one offline are not issued, and say so
    const std::size_t avisos = loja.roteiro.textos().size();
    vendas.push_back(Emissora::duasvendas());
    EXPECT_FALSE(emite(vendas.back()));
    EXPECT_FALSE(geral->modocontigencianfce);
    EXPECT_EQ(campo(vendas.back(), "tipoemissao"), "NORMAL");
    geral->modocontigencianfce = true;
    vendas.push_back(Emissora::duasvendas());
    EXPECT_FALSE(emite(vendas.back()));
    geral->modocontigencianfce = false;
    EXPECT_EQ(loja.roteiro.textos().size(), avisos + 2) << s(disseram(loja.roteiro));
    EXPECT_EQ(loja.sefaz.notas().size(), 3u);
    EXPECT_TRUE(loja.impresso().isEmpty());
    for (std::size_t i = 3; i < vendas.size(); ++i) {
        EXPECT_EQ(campo(vendas[i], "situacaonfe"), "");
        EXPECT_EQ(campo(vendas[i], "caminhonfe"), "");
    }
    // space back
    disco.libera();
    vendas.push_back(Emissora::duasvendas());
    EXPECT_TRUE(emite(vendas.back()));
    EXPECT_EQ(pendentes(), "0");
    // the held sales: Ctrl P's "1) Gerar NFC-e", function 8 for the offline one
    EXPECT_TRUE(emite(vendas[3]));
    EXPECT_TRUE(emite(vendas[4], true));
    ASSERT_EQ(loja.sefaz.notas().size(), vendas.size());
    for (const int numven : vendas) {
        SCOPED_TRACE(numven);
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        conferenotaautorizada(loja.sefaz, numven);
    }
}
