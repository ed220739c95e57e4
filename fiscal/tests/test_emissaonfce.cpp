// The NFC-e form against the stand-in authority: authorisation with the stored nfeProc and the
// printed QR code, the corrections of a rejection, denial, contingency and its later sending,
// the failures of the exchange, cancellation.
#include "apoioemissao.h"
#include "testsupport/leituraquefalha.h"

#include "core/entrada.h"
#include "core/layout.h"
#include "platform/nfe/chave.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/teclasnotempo.h"

#include <QLabel>
#include <QTabWidget>

using namespace apoioemissao;

TEST(EmissaoNFCe, AnAuthorisedSaleIsStoredAsItsProcessedNoteAndPrintedWithItsQrCode)
{
    Emissora loja;
    Loja::parametro(QStringLiteral("PARAM145"), true);
    Emissora::escpos();
    const int antes = valor(QStringLiteral("select ultimanotamod65 from lojas")).toInt();
    const int numven = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, numven, 1500); // sends by itself
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        EXPECT_EQ(campo(numven, "modelo"), "65");
        EXPECT_EQ(campo(numven, "tipoambiente"), "1"); // production, for the lists of notes
        EXPECT_EQ(campo(numven, "nronotafe").toInt(), antes + 1);
        const QString chave = campo(numven, "idnotafe");
        EXPECT_TRUE(nfe::chavevalida(chave)) << s(chave);
        ASSERT_EQ(loja.sefaz.notas().size(), 1u);
        EXPECT_EQ(campo(numven, "nprotocolo"), loja.sefaz.notas()[0].nProt);
        EXPECT_EQ(loja.sefaz.notas()[0].chave, chave);
        // the stored file: the very note sent, with the protocol, valid and signed
        const QString nome = campo(numven, "caminhonfe");
        EXPECT_TRUE(nome.startsWith(QLatin1String("c:\\duvela\\nfe\\validas\\"))) << s(nome);
        EXPECT_TRUE(nome.endsWith(chave + "-nfe.xml")) << s(nome);
        const QByteArray proc = arquivo(nome);
        EXPECT_EQ(nfe::validaxml(proc, esquemas(), QStringLiteral("procNFe_v4.00.xsd")),
                  QStringList());
        EXPECT_EQ(verificaxmlsec1(nfe::elementoxml(proc, "NFe"), loja.sefaz.autoridade()),
                  QString());
        EXPECT_EQ(nfe::elementoxml(proc, "NFe"), loja.sefaz.nfesrecebidas()[0]);
        EXPECT_EQ(
            nfe::validaxml(pedido(loja.sefaz.corpos(QStringLiteral("autorizacao"))[0], "enviNFe"),
                           esquemas(), QStringLiteral("enviNFe_v4.00.xsd")),
            QStringList());
        EXPECT_TRUE(f.bimprime->isEnabled());
        EXPECT_EQ(f.painel->text(), "NFC-e Aceita");
        // an authorisation is no error: the error log has no line of it
        EXPECT_FALSE(arquivo(QStringLiteral("c:\\duvela\\logerros.txt")).contains("retorno:"));
        // "2": the receipt with the QR code of the note
        QTest::keyClick(&f, Qt::Key_2);
        const QByteArray impresso = loja.impresso();
        EXPECT_TRUE(impresso.contains("DANFE NFC-e")) << impresso.toStdString();
        EXPECT_TRUE(impresso.contains("PRODUTO 2"));
        const QString qr = nfe::textoxml(proc, "qrCode");
        EXPECT_EQ(qrcodeimpresso(impresso, loja.inst.arquivo(QStringLiteral("qr.png"))), qr);
        QTest::keyClick(&f, Qt::Key_4);
    }
    EXPECT_EQ(valor(QStringLiteral("select fechoupdv||' '||numerovenda from flags")), "SIM 0");
    EXPECT_EQ(valor("select sinctrafego from fec_saidas where numero=" + N(numven)), "SIM");
    EXPECT_FALSE(geral->notaaceita);
}

// Codes scanned while the form shows the authorised note (their keys a few milliseconds apart
// by the X server's clock) are no keys of it, whichever of its digits they hold and wherever:
// nothing is sent or printed, the form stays. The operator's keys, typed apart, act.
TEST(EmissaoNFCe, ACodeScannedAtTheFormIsNoKeyOfItAndTheOperatorsKeysStillAct)
{
    vigiaentrada();
    Emissora loja;
    Loja::parametro(QStringLiteral("PARAM145"), true);
    Emissora::escpos();
    const int numven = Emissora::duasvendas();
    Tfgeranfce f;
    gera(f, numven, 1500);
    ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    QFile::remove(loja.inst.arquivo(QStringLiteral("nfce.prn")));
    quint32 tempo = 50000;
    for (const char *codigo : {"47890000010016", "7891234000015", "2", "31"}) {
        SCOPED_TRACE(codigo);
        leituranotempo(&f, QString::fromLatin1(codigo), tempo);
        tempo += 1000;
        // whatever the code's keys do is done: none waits to see whether it begins a code
        QTRY_VERIFY(f.ocioso());
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(loja.impresso(), QByteArray());
        EXPECT_EQ(loja.sefaz.notas().size(), 1u);
    }
    // a code from a scanner set without Enter is under way until no key follows it: the form
    // is not idle meanwhile, and then says it was not taken
    const auto *naoregistrado = f.findChild<QLabel *>(QStringLiteral("naoregistrado"));
    ASSERT_NE(naoregistrado, nullptr);
    for (const Qt::Key k : {Qt::Key_7, Qt::Key_8}) {
        teclanotempo(&f, k, tempo);
        tempo += 5;
    }
    EXPECT_FALSE(f.ocioso());
    QTRY_VERIFY(f.ocioso());
    EXPECT_TRUE(naoregistrado->text().startsWith("Código 78 lido e não registrado"))
        << naoregistrado->text().toStdString();
    EXPECT_EQ(loja.impresso(), QByteArray());
    tempo += 1000;
    // the operator's "2" waits to be told from a code's first key: the form is not idle until
    // it acted
    teclanotempo(&f, Qt::Key_2, tempo);
    EXPECT_FALSE(f.ocioso());
    QTRY_VERIFY(loja.impresso().contains("DANFE NFC-e"));
    EXPECT_TRUE(f.isVisible());
    teclanotempo(&f, Qt::Key_4, tempo + 1000);
    QTRY_VERIFY(!f.isVisible());
    EXPECT_EQ(loja.sefaz.notas().size(), 1u);
}

// "1" pressed twice in quick succession by the operator sends the note once: the second press
// comes while the first one's sending runs, and is a key typed during it. Refused, the note
// may be sent again by a "1" pressed afterwards, never by that second press. Where "1" sends
// nothing, the key typed after it acts.
TEST(EmissaoNFCe, OneTypedTwiceQuicklySendsTheNoteOnce)
{
    vigiaentrada();
    Emissora loja;
    const int numven = Emissora::duasvendas();
    loja.sefaz.proxima(
        QStringLiteral("autorizacao"),
        {SefazTeste::Tipo::Rejeita, 999, QStringLiteral("Rejeição: Erro não catalogado")});
    Tfgeranfce f;
    f.numven = numven;
    f.show();
    // nothing sends by itself
    QTRY_VERIFY(f.ocioso());
    ASSERT_EQ(loja.sefaz.corpos(QStringLiteral("autorizacao")).size(), 0u);
    // a code scanned before the "1", its keys reaching the focused "1) Gerar" first: its Enter
    // sends nothing, and the form says the code was not taken
    ASSERT_NE(f.focusWidget(), nullptr);
    leituranotempo(f.focusWidget(), QStringLiteral("7890000010016"), 49000, 4);
    EXPECT_EQ(loja.sefaz.corpos(QStringLiteral("autorizacao")).size(), 0u);
    const auto *naoregistrado = f.findChild<QLabel *>(QStringLiteral("naoregistrado"));
    ASSERT_NE(naoregistrado, nullptr);
    EXPECT_TRUE(naoregistrado->isVisible());
    EXPECT_TRUE(naoregistrado->text().startsWith("Código 7890000010016 lido e não registrado"));
    teclanotempo(&f, Qt::Key_1, 50000);
    teclanotempo(&f, Qt::Key_1, 50060);
    QTRY_COMPARE(campo(numven, "situacaonfe"), QStringLiteral("NFe com Erro"));
    // whatever the second "1" does is done
    QTRY_VERIFY(f.ocioso());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(loja.sefaz.corpos(QStringLiteral("autorizacao")).size(), 1u);
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe com Erro");
    teclanotempo(&f, Qt::Key_1, 51000);
    QTRY_COMPARE(campo(numven, "situacaonfe"), QStringLiteral("NFe Aceita"));
    EXPECT_EQ(loja.sefaz.corpos(QStringLiteral("autorizacao")).size(), 2u);
    f.bsairClick();

    // where "1" sends nothing (a form that only prints), the key typed after it acts
    Emissora::escpos();
    QFile::remove(loja.inst.arquivo(QStringLiteral("nfce.prn")));
    Tfgeranfce reimpressao;
    reimpressao.numven = numven;
    reimpressao.somenteimpressao = true;
    reimpressao.show();
    teclanotempo(&reimpressao, Qt::Key_1, 52000);
    teclanotempo(&reimpressao, Qt::Key_2, 52060);
    QTRY_VERIFY(loja.impresso().contains("DANFE NFC-e"));
    reimpressao.bsairClick();
}

TEST(EmissaoNFCe, ItsHeaderItsPagesTheStartUpFormsYellowFieldsAndThePointer)
{
    Emissora loja;
    FormularioInicialTeste inicio;
    const int numven = Emissora::duasvendas();
    const auto rotulos = [](const QWidget &w) {
        QStringList t;
        for (const QLabel *l : w.findChildren<QLabel *>())
            t << l->text();
        return t;
    };
    mostracursor(false);
    {
        Tfgeranfce f;
        f.numven = numven;
        const QStringList r = rotulos(f);
        for (const char *t : {"Emissão de cupom NFC-e", "Nº da Venda:", "Nº Série:", "Nº nota:",
                              "Data:", "CPF/CNPJ:", "Nome:", "Total da nota", "00:00:00"})
            EXPECT_TRUE(r.contains(QString::fromUtf8(t))) << t;
        const QTabWidget *paginas = f.findChild<QTabWidget *>();
        ASSERT_NE(paginas, nullptr);
        ASSERT_EQ(paginas->count(), 2);
        EXPECT_EQ(paginas->tabText(0), "Respostas");
        EXPECT_EQ(paginas->tabText(1), "XML Resposta");
        EXPECT_EQ(paginas->widget(1), f.WBResposta);
        f.show();
        EXPECT_EQ(f.lnumvenda->text(), N(numven));
        EXPECT_EQ(f.lnserie->text(), "1");
        EXPECT_GE(contadorcursor(), 0);
        EXPECT_EQ(inicio.cores, std::vector<QColor>{cordesenho(0x80FFFF)});
        // the small window that follows the authority's calls
        const char *const andamento[] = {"Verificando Status do servico...",
                                         "Enviando dados da NFe...",
                                         "Recebendo dados da NFe...",
                                         "Consultando NFe...",
                                         "Enviando cancelamento de NFe...",
                                         "Enviando pedido de Inutilização...",
                                         "Consultando Recibo de Lote...",
                                         "Consultando Cadastro...",
                                         "Enviando Email...",
                                         "Enviando Carta de Correção...",
                                         "Enviando Evento..."};
        for (int k = 1; k <= 11; ++k) {
            f.ACBrNFe1StatusChange(k);
            ASSERT_NE(f.frmStatus, nullptr);
            EXPECT_TRUE(f.frmStatus->isVisible()) << k;
            EXPECT_EQ(f.frmStatus->lblStatus->text(), QString::fromUtf8(andamento[k - 1]));
        }
        EXPECT_EQ(f.frmStatus->size(), QSize(577, 49));
        EXPECT_EQ(f.frmStatus->findChild<QLabel *>(QStringLiteral("titulo"))->text(), "Status ");
        EXPECT_EQ(f.frmStatus->lblStatus->palette().color(QPalette::WindowText),
                  QColor(0x80, 0, 0));
        f.ACBrNFe1StatusChange(12);
        EXPECT_EQ(f.frmStatus->lblStatus->text(), "Enviando Evento...");
        f.ACBrNFe1StatusChange(0);
        EXPECT_FALSE(f.frmStatus->isVisible());
        f.transmissornfce = true; // unattended: no window
        f.ACBrNFe1StatusChange(2);
        EXPECT_FALSE(f.frmStatus->isVisible());
        f.transmissornfce = false;
        mostracursor(false);
        QTest::keyClick(&f, Qt::Key_4);
    }
    EXPECT_GE(contadorcursor(), 0);
    EXPECT_EQ(inicio.cores, (std::vector<QColor>{cordesenho(0x80FFFF), cordesenho(0xB30000)}));
    EXPECT_EQ(campo(numven, "situacaonfe"), ""); // nothing sent
    // in contingency the title is red, the cancellation's own text in it
    geral->modocontigencianfce = true;
    Tfgeranfce c;
    c.numven = numven;
    c.fazercancelamento = true;
    c.show();
    EXPECT_EQ(c.painel->text(), "Cancelamento de CF-e");
    EXPECT_TRUE(c.painel->styleSheet().contains(QLatin1String("red")));
    EXPECT_EQ(c.bgerar->text(), "1 - Cancelar");
    QTest::keyClick(&c, Qt::Key_4);
}

TEST(EmissaoNFCe, AWrongNcmIsCorrectedOnceAndTheSameNumberSentAgain)
{
    for (const int vezes : {1, 2}) {
        SCOPED_TRACE(vezes);
        Emissora loja;
        const int numven = Emissora::duasvendas();
        for (int i = 0; i < vezes; ++i)
            loja.sefaz.proxima(QStringLiteral("autorizacao"),
                               {SefazTeste::Tipo::Rejeita, 778,
                                QStringLiteral("Rejeição: Informado NCM inexistente [nItem:2]")});
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_TRUE(f.memoerrotransmitir->toPlainText().contains(
            "778 Rejeição: Informado NCM inexistente [nItem:2] cod.produto: 2 - PRODUTO 2, vou "
            "assumir o ncm 00000000 para aprovar a nota!"))
            << s(f.memoerrotransmitir->toPlainText());
        EXPECT_EQ(valor(QStringLiteral("select codigoncm from produtos where codigo=2")),
                  "00000000");
        // the timer builds and sends again, once: then nothing more is due
        QTRY_VERIFY_WITH_TIMEOUT(f.ocioso(), int(comfolga(1000)));
        const auto enviadas = loja.sefaz.nfesrecebidas();
        ASSERT_EQ(enviadas.size(), 2u);
        EXPECT_EQ(nfe::textoxml(enviadas[0], "nNF"), nfe::textoxml(enviadas[1], "nNF"));
        EXPECT_EQ(campo(numven, "situacaonfe"), vezes == 1 ? "NFe Aceita" : "NFe com Erro");
        if (vezes == 2) EXPECT_TRUE(campo(numven, "retornosefaz").startsWith(QLatin1String("778")));
        f.bsairClick();
    }
    // a 778 that names no item: nothing to correct, the rejection recorded, nothing sent again
    Emissora loja;
    const int numven = Emissora::duasvendas();
    loja.sefaz.proxima(
        QStringLiteral("autorizacao"),
        {SefazTeste::Tipo::Rejeita, 778, QStringLiteral("Rejeição: Informado NCM inexistente")});
    Tfgeranfce f;
    gera(f, numven);
    EXPECT_FALSE(f.memoerrotransmitir->toPlainText().contains(QLatin1String("vou assumir")));
    EXPECT_FALSE(f.geranovamente);
    EXPECT_EQ(valor(QStringLiteral("select codigoncm from produtos where codigo='2'")), "09012100");
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe com Erro");
    EXPECT_EQ(loja.sefaz.nfesrecebidas().size(), 1u);
    f.bsairClick();
}

// The product of the item a 778 names is found and corrected by its code as text on either
// engine, beside products whose codes are no number ("2A" is no product 2); "ABC" shares the
// old NCM and takes the new one with it. A rejection that names no item, or an item the sale
// does not have, corrects nothing.
TEST(EmissaoNFCe, TheNcmCorrectionChangesTheNamedItemsProductByItsCode)
{
    struct Caso
    {
        const char *texto;
        const char *codigo; // the item found
        const char *ncms;   // 2, 2A, ABC and 7 afterwards
    };
    const Caso casos[] = {
        {"778 Rejeição: Informado NCM inexistente [nItem:2]", "2",
         "00000000 85171231 00000000 33030010"},
        {"778 Rejeição: Informado NCM inexistente", "", "22030000 85171231 22030000 33030010"},
        {"778 Rejeição: Informado NCM inexistente [nItem:9]", "",
         "22030000 85171231 22030000 33030010"},
    };
    for (const bool mysql : {false, true}) {
        if (mysql && !ServidorMysql::disponivel()) continue;
        for (const Caso &c : casos) {
            SCOPED_TRACE(std::string(mysql ? "MySQL: " : "Firebird: ") + c.texto);
            Loja loja;
            if (mysql) {
                apoiofiscal::apontamysql("ncm_" + N(QCoreApplication::applicationPid()));
                for (const char *t :
                     {"create table produtos (codigo varchar(15) not null primary key, descricao "
                      "varchar(60), codigoncm varchar(10))",
                      "create table prodnota (numero integer, nitem integer, codigoprincipal "
                      "integer, descricao varchar(60))",
                      "create table auditoria (codigo integer auto_increment primary key, codloja "
                      "integer, data date, hora varchar(10), usuario varchar(15), historico "
                      "varchar(500))"})
                    sql(QString::fromUtf8(t));
            } else {
                sql(QStringLiteral("delete from produtos"));
            }
            for (const char *p :
                 {"'2','22030000'", "'2A','85171231'", "'ABC','22030000'", "'7','33030010'"})
                sql("insert into produtos(codigo,codigoncm) values(" + QLatin1String(p) + ")");
            sql(QStringLiteral("insert into prodnota(numero,nitem,codigoprincipal,descricao) "
                               "values(900,1,7,'PRODUTO 7')"));
            sql(QStringLiteral("insert into prodnota(numero,nitem,codigoprincipal,descricao) "
                               "values(900,2,2,'PRODUTO 2')"));
            const ItemRejeitado item = itemrejeitado(900, QString::fromUtf8(c.texto));
            EXPECT_EQ(item.codigo, QLatin1String(c.codigo));
            if (!item.codigo.isEmpty()) {
                EXPECT_EQ(item.descricao, "PRODUTO 2");
                EXPECT_EQ(item.ncm, "22030000");
            }
            corrigencm(item);
            QStringList ncms;
            for (const char *p : {"2", "2A", "ABC", "7"})
                ncms << valor("select codigoncm from produtos where codigo=" +
                              quoted(QLatin1String(p)));
            EXPECT_EQ(ncms.join(' '), QLatin1String(c.ncms));
            EXPECT_EQ(valor("select count(*) from auditoria where historico like "
                            "'%Alterei o ncm 22030000 de todos os produtos%'"),
                      item.codigo.isEmpty() ? "0" : "1");
        }
    }
}

// A signed note that cannot be stored (where its month's folder goes stands a file) is code 53:
// told in the box "Confirmação", never sent, and the sale keeps no file nor state of it; its
// number stays the sale's, and once the folder can be made "1" stores and sends the note under
// that number.
TEST(EmissaoNFCe, ANoteThatCannotBeStoredIsCode53AndIsNotSent)
{
    Emissora loja;
    const int numven = Emissora::duasvendas();
    const QString pasta = loja.inst.arquivo(QStringLiteral("nfe/validas"));
    QDir(pasta).removeRecursively();
    QDir().mkpath(QFileInfo(pasta).path());
    QFile bloqueio(pasta);
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    Tfgeranfce f;
    gera(f, numven);
    EXPECT_EQ(f.coderro, 53);
    EXPECT_EQ(f.painel->text(), "Erro ao gravar xml na pasta");
    const auto &mensagens = loja.roteiro.mensagens();
    EXPECT_TRUE(std::any_of(mensagens.begin(), mensagens.end(), [](const Mensagem &m) {
        return m.titulo == QStringLiteral("Confirmação") &&
               m.texto.startsWith(QLatin1String("Erro ao gravar xml NFc-e "));
    })) << s(QStringList(loja.roteiro.textos().begin(), loja.roteiro.textos().end()).join('|'));
    EXPECT_TRUE(loja.sefaz.nfesrecebidas().empty());
    EXPECT_EQ(campo(numven, "caminhonfe"), "");
    EXPECT_EQ(campo(numven, "situacaonfe"), "");
    EXPECT_EQ(campo(numven, "nronotafe"), "78");
    EXPECT_FALSE(f.bimprime->isEnabled());
    QFile::remove(pasta);
    f.bgerarClick();
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(campo(numven, "nronotafe"), "78");
    EXPECT_EQ(valor(QStringLiteral("select ultimanotamod65 from lojas")), "78");
    ASSERT_EQ(loja.sefaz.nfesrecebidas().size(), 1u);
    EXPECT_EQ(nfe::validaxml(pedido(loja.sefaz.corpos(QStringLiteral("autorizacao"))[0], "enviNFe"),
                             esquemas(), QStringLiteral("enviNFe_v4.00.xsd")),
              QStringList());
    f.bsairClick();
}

// The stored note's record takes the series the form holds; without one, the store's; with
// neither, 0.
TEST(EmissaoNFCe, TheStoredNotesSeriesIsTheFormsElseTheStoresElseZero)
{
    Emissora loja;
    const int numven = Emissora::duasvendas();
    Tfgeranfce f;
    gera(f, numven);
    ASSERT_FALSE(f.e().ACBrNFe1.notas.empty());
    struct Caso
    {
        int doformulario;
        const char *daloja, *gravada;
    };
    for (const Caso &c : {Caso{2, "5", "2"}, Caso{0, "5", "5"}, Caso{0, "null", "0"}}) {
        SCOPED_TRACE(c.gravada);
        sql("update lojas set nseriemod65=" + QLatin1String(c.daloja));
        Loja::abrelojas();
        f.nserienf = c.doformulario;
        f.gravaxml();
        EXPECT_EQ(campo(numven, "nserie"), QLatin1String(c.gravada));
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Gerada");
    }
    f.bsairClick();
}

// A sending the authority refuses names its item in the error memo by the marker of its text, in
// any case; a text without one leaves that line empty.
TEST(EmissaoNFCe, TheErrorMemoNamesTheItemTheRefusalMarks)
{
    struct Caso
    {
        const char *motivo;
        const char *linha;
    };
    const Caso casos[] = {
        {"Rejeição: Valor do item não confere [NITEM:3]", "2 - PRODUTO 2"},
        {"Rejeição: Erro não catalogado", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.motivo);
        Emissora loja;
        const int numven = venda({{"1", {}}, {"1", {}}, {"2", {}}}, {{1, "30"}});
        loja.sefaz.proxima(QStringLiteral("autorizacao"),
                           {SefazTeste::Tipo::Rejeita, 999, QString::fromUtf8(c.motivo)});
        Tfgeranfce f;
        gera(f, numven);
        const QStringList linhas = f.memoerrotransmitir->toPlainText().split(u'\n');
        ASSERT_EQ(linhas.size(), 2) << s(f.memoerrotransmitir->toPlainText());
        EXPECT_EQ(linhas[0], "Erro ao enviar NFc-e 999 - " + QString::fromUtf8(c.motivo));
        EXPECT_EQ(linhas[1], QString::fromUtf8(c.linha));
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe com Erro");
        EXPECT_EQ(
            nfe::validaxml(pedido(loja.sefaz.corpos(QStringLiteral("autorizacao"))[0], "enviNFe"),
                           esquemas(), QStringLiteral("enviNFe_v4.00.xsd")),
            QStringList());
        f.bsairClick();
    }
}

TEST(EmissaoNFCe, ATimeOutIssuesTheSaleInContingencyWhichIsSentLaterAsStored)
{
    Emissora loja;
    Loja::parametro(QStringLiteral("param174"), true);
    Emissora::escpos();
    const int numven = Emissora::duasvendas();
    loja.sefaz.proxima(QStringLiteral("autorizacao"), {SefazTeste::Tipo::TempoEsgotado, 0, {}, 1});
    QString nome;
    {
        Tfgeranfce f;
        gera(f, numven);
        // the authority was awaited beside the screen, the seconds counted
        QStringList vistos;
        for (const QString &t : loja.roteiro.aguardes())
            if (t.startsWith(QLatin1String("Transmitindo... ")) && !vistos.contains(t)) vistos << t;
        ASSERT_GE(vistos.size(), 3);
        EXPECT_EQ(s(vistos.front()), "Transmitindo... 0 s");
        EXPECT_TRUE(geral->modocontigencianfce);
        EXPECT_EQ(campo(numven, "tipoemissao"), "CONTIGENCIA");
        EXPECT_EQ(campo(numven, "nronotafe"), "78");
        nome = campo(numven, "caminhonfe");
        const QByteArray nota = arquivo(nome);
        EXPECT_EQ(nfe::textoxml(nota, "tpEmis"), "9");
        EXPECT_EQ(nfe::textoxml(nota, "nNF"), "78");
        EXPECT_EQ(nfe::textoxml(nota, "xJust"), "PROBLEMA DE COMUNICACAO NO COMPUTADOR DO EMISSOR");
        EXPECT_EQ(nfe::validaxml(nota, esquemas()), QStringList());
        EXPECT_TRUE(f.bimprime->isEnabled());
        QTest::keyClick(&f, Qt::Key_2);
        const QString qr =
            qrcodeimpresso(loja.impresso(), loja.inst.arquivo(QStringLiteral("qr.png")));
        EXPECT_EQ(qr, nfe::textoxml(nota, "qrCode"));
        EXPECT_EQ(qr.section('|', 0, 0).section("p=", 1).size(), 44); // the offline text
        EXPECT_EQ(qr.count(u'|'), 7);
        EXPECT_TRUE(loja.impresso().contains("EMITIDA EM CONTING"));
        f.bsairClick();
    }
    EXPECT_FALSE(geral->modocontigencianfce);
    const QByteArray guardada = arquivo(nome);
    {
        Tfgeranfce f;
        f.enviacontigencia = true;
        gera(f, numven, 1500);
    }
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    ASSERT_EQ(loja.sefaz.notas().size(), 1u);
    EXPECT_EQ(loja.sefaz.nfesrecebidas().back(), nfe::elementoxml(guardada, "NFe"));
    EXPECT_EQ(campo(numven, "idnotafe"), loja.sefaz.notas()[0].chave);
    EXPECT_EQ(nfe::elementoxml(arquivo(campo(numven, "caminhonfe")), "NFe"),
              nfe::elementoxml(guardada, "NFe"));
}

TEST(EmissaoNFCe, ADenialIsRecordedWithoutOfferNorPrint)
{
    for (const int cStat : {301, 302, 303}) {
        SCOPED_TRACE(cStat);
        Emissora loja;
        Emissora::escpos();
        Loja::parametro(QStringLiteral("param174"), true);
        const int numven = Emissora::duasvendas();
        loja.sefaz.proxima(QStringLiteral("autorizacao"), {SefazTeste::Tipo::Denega, cStat, {}});
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Denegada");
        EXPECT_FALSE(f.tempocontigencia->isActive());
        EXPECT_FALSE(geral->modocontigencianfce);
        EXPECT_FALSE(f.bimprime->isEnabled());
        EXPECT_EQ(loja.sefaz.nfesrecebidas().size(), 1u);
        // nothing printed
        QTest::keyClick(&f, Qt::Key_2);
        EXPECT_EQ(campo(numven, "tipoemissao"), "NORMAL");
        EXPECT_TRUE(loja.impresso().isEmpty());
        f.bsairClick();
    }
}

TEST(EmissaoNFCe, ADuplicateThatCannotBeAskedForWritesNothingAndOffersNoContingency)
{
    Emissora loja;
    const int numven = Emissora::duasvendas();
    loja.sefaz.proxima(QStringLiteral("autorizacao"),
                       {SefazTeste::Tipo::Rejeita, 204, QStringLiteral("Duplicidade de NF-e"), 1});
    loja.sefaz.proxima(QStringLiteral("consulta"), {SefazTeste::Tipo::Html, 0, {}, 1});
    Loja::parametro(QStringLiteral("param174"), true); // not even the automatic contingency
    Tfgeranfce f;
    gera(f, numven);
    EXPECT_FALSE(loja.sefaz.corpos(QStringLiteral("consulta")).empty());
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Gerada");
    EXPECT_FALSE(f.tempocontigencia->isActive());
    EXPECT_FALSE(f.nfautorizada);
    EXPECT_FALSE(geral->modocontigencianfce);
    // the next attempt asks for the stored note by its key first
    const size_t consultas = loja.sefaz.corpos(QStringLiteral("consulta")).size();
    f.bgerarClick();
    EXPECT_GT(loja.sefaz.corpos(QStringLiteral("consulta")).size(), consultas);
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    f.bsairClick();
}

TEST(EmissaoNFCe, TheUnattendedTransmitterClosesOnceTheStoredNoteIsSettled)
{
    Emissora loja;
    const int numven = Emissora::duasvendas();
    loja.sefaz.proxima(QStringLiteral("autorizacao"), {SefazTeste::Tipo::AutorizaEsgota, 0, {}, 1});
    {
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_NE(campo(numven, "situacaonfe"), "NFe Aceita");
        f.bsairClick();
    }
    Tfgeranfce f;
    f.transmissornfce = true;
    gera(f, numven);
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_EQ(loja.sefaz.nfesrecebidas().size(), 1u); // asked for, never sent again
}

TEST(EmissaoNFCe, AFailedExchangeIsCode54AndLeavesTheNoteToBeAskedFor)
{
    struct Caso
    {
        const char *nome;
        SefazTeste::Tipo tipo;
        const char *trecho; // of the recorded answer
        int cStat = 0;
        bool esgotou = false; // the offer of contingency speaks of time
    };
    const Caso casos[] = {
        {"HTML page", SefazTeste::Tipo::Html, "HTTP 503"},
        {"a fault", SefazTeste::Tipo::Falha, "HTTP 500 (NFeAutorizacao4): Servidor em manutenção"},
        {"no answer inside", SefazTeste::Tipo::Lixo, "Resposta inválida"},
        {"an empty answer", SefazTeste::Tipo::Vazio, "Resposta inválida"},
        {"the connection dropped", SefazTeste::Tipo::Derruba, "Falha de comunicação", 0, true},
        {"time-out", SefazTeste::Tipo::TempoEsgotado, "Tempo esgotado", 0, true},
        {"a status code that is none", SefazTeste::Tipo::Rejeita, "Resposta inválida", 7},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Emissora loja;
        const int numven = Emissora::duasvendas();
        loja.sefaz.proxima(QStringLiteral("autorizacao"),
                           {c.tipo, c.cStat, QStringLiteral("Servidor em manutenção"), 1});
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_EQ(f.coderro, 54);
        EXPECT_EQ(f.painel->text(), "Erro ao transmitir NFC-e");
        EXPECT_TRUE(campo(numven, "retornosefaz").contains(QString::fromUtf8(c.trecho)))
            << s(campo(numven, "retornosefaz"));
        EXPECT_FALSE(campo(numven, "retornosefaz").contains(QStringLiteral("Envelope")))
            << s(campo(numven, "retornosefaz"));
        EXPECT_TRUE(f.memoerrotransmitir->toPlainText().startsWith("Erro ao enviar NFc-e "));
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Gerada");
        EXPECT_TRUE(f.tempocontigencia->isActive());
        // the offer of contingency names the cause
        loja.roteiro.responde(false);
        f.tempocontigenciaTimer();
        const QString oferta = loja.roteiro.textos().back();
        EXPECT_EQ(oferta.startsWith(QLatin1String("Tempo esgotado!")), c.esgotou) << s(oferta);
        if (!c.esgotou) {
            EXPECT_TRUE(oferta.startsWith(QStringLiteral("A SEFAZ não autorizou a NFC-e: ")))
                << s(oferta);
            EXPECT_TRUE(oferta.contains(QString::fromUtf8(c.trecho))) << s(oferta);
            EXPECT_TRUE(oferta.endsWith(QStringLiteral("! Deseja entrar em modo contigência? ")));
        }
        f.bsairClick();
    }
    // The offer names the fault of the attempt just made, not one an earlier attempt met: a
    // second "1" asks for the stored note first and meets a fault of its own, or no answer.
    for (const bool caiu : {false, true}) {
        SCOPED_TRACE(caiu ? "the query's connection drops" : "the query meets an HTTP 500");
        Emissora loja;
        const int numven = Emissora::duasvendas();
        loja.sefaz.proxima(QStringLiteral("autorizacao"), {SefazTeste::Tipo::Lixo, 0, {}, 1});
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_EQ(f.coderro, 54);
        loja.sefaz.proxima(QStringLiteral("consulta"),
                           {caiu ? SefazTeste::Tipo::Derruba : SefazTeste::Tipo::Falha, 0,
                            QStringLiteral("Servidor em manutenção"), 1});
        f.bgerarClick();
        EXPECT_EQ(f.coderro, 54);
        EXPECT_EQ(loja.sefaz.corpos(QStringLiteral("consulta")).size(), 1u);
        EXPECT_EQ(loja.sefaz.nfesrecebidas().size(), 1u); // not sent again
        loja.roteiro.responde(false);
        f.tempocontigenciaTimer();
        const QString oferta = loja.roteiro.textos().back();
        if (caiu)
            EXPECT_TRUE(oferta.startsWith(QLatin1String("Tempo esgotado!"))) << s(oferta);
        else
            EXPECT_TRUE(
                oferta.startsWith(QStringLiteral("A SEFAZ não autorizou a NFC-e: A SEFAZ "
                                                 "respondeu HTTP 500 (NFeConsultaProtocolo4)"
                                                 ": Servidor em manutenção")))
                << s(oferta);
        EXPECT_FALSE(oferta.contains(QStringLiteral("Resposta inválida"))) << s(oferta);
        f.bsairClick();
    }
    // the authority out of reach: a refused connection, a server the trust store does not know
    for (const char *caso : {"refused", "untrusted"}) {
        SCOPED_TRACE(caso);
        Emissora loja;
        QString servicos = QString::fromUtf8(
            loja.sefaz.servicos(QLatin1String(caso) == QLatin1String("refused")
                                    ? loja.inst.arquivo(QStringLiteral("autoridade.pem"))
                                    : QString()));
        if (QLatin1String(caso) == QLatin1String("refused"))
            servicos.replace(":" + N(loja.sefaz.servidor.porta()) + "/",
                             ":" + N(ServidorHttp::portaFechada()) + "/");
        loja.inst.escreve(QStringLiteral("ACBrNFeServicos.ini"), servicos);
        const int numven = Emissora::duasvendas();
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_EQ(f.coderro, 54);
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Gerada");
        EXPECT_TRUE(campo(numven, "retornosefaz").contains(QStringLiteral("Falha de comunicação")))
            << s(campo(numven, "retornosefaz"));
        EXPECT_TRUE(loja.sefaz.nfesrecebidas().empty());
        f.bsairClick();
    }
    {
        SCOPED_TRACE("no address for the state");
        Emissora loja;
        loja.inst.escreve(QStringLiteral("ACBrNFeServicos.ini"),
                          QStringLiteral("[NFCe RJ Producao]\r\n"));
        const int numven = Emissora::duasvendas();
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_EQ(f.coderro, 54);
        EXPECT_TRUE(campo(numven, "retornosefaz").contains(QLatin1String("SP")))
            << s(campo(numven, "retornosefaz"));
        f.bsairClick();
    }
}

TEST(EmissaoNFCe, AnAuthorisedNoteIsCancelledByItsSignedEvent)
{
    Emissora loja;
    Emissora::escpos();
    // the event prints on a page: the receipt printer is also a printer of the system
    loja.inst.escreve(QStringLiteral("portas.ini"),
                      QStringLiteral("[PORTAS]\r\nLPT1=c:\\duvela\\nfce.prn\r\n"
                                     "[PDF]\r\nLPT1=c:\\duvela\\evento.pdf\r\n"));
    const int numven = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        f.bsairClick();
    }
    // the connection dropped: no answer to read, nothing written
    loja.sefaz.proxima(QStringLiteral("evento"), {SefazTeste::Tipo::Derruba, 0, {}});
    cancela(loja.roteiro, numven);
    EXPECT_TRUE(
        loja.roteiro.textos().back().startsWith(QLatin1String("Erro ao enviar cancelamento: ")))
        << s(loja.roteiro.textos().back());
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    // refused: the batch processed (128) with the event refused (501)
    loja.sefaz.proxima(QStringLiteral("evento"),
                       {SefazTeste::Tipo::Rejeita, 501,
                        QStringLiteral("Rejeição: Prazo de Cancelamento Superior ao Previsto")});
    cancela(loja.roteiro, numven);
    EXPECT_EQ(loja.roteiro.textos().back(),
              "Erro ao cancelar NFC-e: Rejeição: Prazo de Cancelamento Superior ao Previsto");
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(valor("select count(*) from auditoria where historico like '%CANCELOU O NFC-e%'"),
              "0");

    loja.inst.escreve(QStringLiteral("estacao.ini"),
                      QStringLiteral("[ESTACAO]\r\nserialvolume=0a1b2c3d\r\n"));
    // "44) - Mantém registros da venda (oculto) após cancelamento"
    sql(QStringLiteral("update or insert into param3(codigo,PARAM217) values(1,'TRUE') "
                       "matching(codigo)"));
    geral->clientparam3.open(QStringLiteral("select * from param3 where codigo=1"));
    cancela(loja.roteiro, numven, [](Tfgeranfce &f) {
        // the answer as it came, the note's issuer under it
        EXPECT_TRUE(f.MemoResp->toPlainText().contains(QLatin1String("<retEnvEvento")));
        EXPECT_TRUE(
            f.MemoResp->toPlainText().contains(QLatin1String("Empresa: LOJA DEMONSTRACAO LTDA")))
            << s(f.MemoResp->toPlainText());
        EXPECT_EQ(f.mstatus->toPlainText().split(u'\n').last(), "NFC-e Cancelada com sucesso");
    });
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Cancelada");
    EXPECT_EQ(campo(numven, "situacao"), "CANCELADA");
    EXPECT_EQ(campo(numven, "nprotocolocancelamento").size(), 15);
    EXPECT_EQ(valor("select count(*) from auditoria where historico like '%CANCELOU O NFC-e: 78 "
                    "nr.venda: " +
                    N(numven) + "%'"),
              "1");
    // the server told by one command (the sale has no server row to update): the station's
    // disk serial, the sale's date, the sale's rows kept there
    Dataset data(&geral->conexao);
    data.open("select data from fec_nota where numero=" + N(numven));
    Dataset fila(&geral->trafego);
    fila.open("select comandos from envrec where comandos like '%" + N(numven) + "%'");
    fila.fetchAll();
    ASSERT_EQ(fila.recordCount(), 1);
    EXPECT_EQ(fila.field(0).asString(),
              "cancelamentodevenda(tnvendaanterior=" + N(numven) + ",nseriehd=0A1B2C3D,datavenda=" +
                  data.field(0).asDate().toString(QStringLiteral("dd/MM/yyyy")) + ",flagvenda=1)");
    const QByteArray corpo = loja.sefaz.corpos(QStringLiteral("evento")).back();
    EXPECT_EQ(nfe::validaxml(pedido(corpo, "envEvento"), esquemas(),
                             QStringLiteral("envEventoCancNFe_v1.00.xsd")),
              QStringList());
    EXPECT_EQ(
        verificaxmlsec1(loja.sefaz.eventosrecebidos().back(), loja.sefaz.autoridade(), "infEvento"),
        QString());
    EXPECT_FALSE(arquivo(campo(numven, "caminhonfecancelamento")).isEmpty());
    // the event printed in place of the note, on the report's page
    const QString evento = textopdf(loja.inst.arquivo(QStringLiteral("evento.pdf")));
    EXPECT_TRUE(evento.contains(QLatin1String("CANCELAMENTO DE NFC-e"))) << s(evento);
    EXPECT_TRUE(evento.simplified().contains(
        QLatin1String("Justificativa: Cancelamento de venda efetuada")))
        << s(evento);
}

// A note sent whose answer was lost ("NFe Gerada") may be authorised: before it is cancelled the
// authority is asked by its key. While it cannot say (the query's connection drops) nothing is
// cancelled and the operator reads why; authorised, the note is recorded so and cancelled at
// the authority by its event; one the authority never received has no note to cancel there,
// which the form tells its caller.
TEST(EmissaoNFCe, ANoteSentWithItsAnswerLostIsAskedForByItsKeyBeforeItIsCancelled)
{
    for (const bool chegou : {true, false}) {
        SCOPED_TRACE(chegou ? "authorised, its answer lost" : "never received");
        Emissora loja;
        const int numven = Emissora::duasvendas();
        loja.sefaz.proxima(QStringLiteral("autorizacao"),
                           {chegou ? SefazTeste::Tipo::AutorizaPerde : SefazTeste::Tipo::Derruba});
        {
            Tfgeranfce f;
            gera(f, numven);
            f.bsairClick();
        }
        ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Gerada");
        ASSERT_EQ(loja.sefaz.notas().size(), chegou ? 1u : 0u);
        const auto cancelamento = [&](bool operador) {
            definerespostamodal([](QDialog &) { return int(QDialog::Accepted); });
            if (operador) loja.roteiro.responde(true);
            auto f = std::make_unique<Tfgeranfce>();
            f->fazercancelamento = true;
            gera(*f, numven);
            definerespostamodal({});
            f->bsairClick();
            return f;
        };
        // the query's connection drops: nothing is known, nothing cancelled
        loja.sefaz.proxima(QStringLiteral("consulta"), {SefazTeste::Tipo::Derruba});
        auto f = cancelamento(false);
        EXPECT_FALSE(f->cancelou);
        EXPECT_FALSE(f->semnotaautorizada);
        EXPECT_TRUE(loja.roteiro.textos().back().startsWith(
            QStringLiteral("Não foi possível saber se a SEFAZ autorizou esta NFC-e, enviada sem "
                           "resposta (")))
            << s(loja.roteiro.textos().back());
        EXPECT_TRUE(loja.roteiro.textos().back().endsWith(
            QStringLiteral("). O cancelamento aguarda a resposta da SEFAZ: tente novamente.")));
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Gerada");
        EXPECT_TRUE(loja.sefaz.eventosrecebidos().empty());

        f = cancelamento(chegou);
        EXPECT_EQ(loja.sefaz.corpos(QStringLiteral("consulta")).size(), 2u);
        if (chegou) {
            EXPECT_TRUE(f->cancelou);
            EXPECT_FALSE(f->semnotaautorizada);
            EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Cancelada");
            EXPECT_EQ(campo(numven, "nprotocolo"), loja.sefaz.notas()[0].nProt);
            EXPECT_EQ(loja.sefaz.notas()[0].cStat, 101);
            EXPECT_EQ(loja.sefaz.eventosrecebidos().size(), 1u);
        } else {
            EXPECT_FALSE(f->cancelou);
            EXPECT_TRUE(f->semnotaautorizada);
            EXPECT_TRUE(loja.roteiro.textos().back().startsWith(
                QStringLiteral("A SEFAZ não tem esta NFC-e autorizada (217 - ")))
                << s(loja.roteiro.textos().back());
            EXPECT_TRUE(loja.roteiro.textos().back().endsWith(
                QStringLiteral("): não há nota a cancelar na SEFAZ, e a venda é cancelada sem "
                               "ela.")));
            EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Gerada");
            EXPECT_TRUE(loja.sefaz.eventosrecebidos().empty());
        }
        EXPECT_EQ(loja.roteiro.respostasPendentes(), 0);
    }
}

// A note is cancelled once: after the cancellation "1" sends nothing more, and a form opened
// again to cancel it is refused before anything is asked or sent. The server's row of a sale
// that has one (numeroservidor) takes the same record, queued before the command that undoes
// the sale.
TEST(EmissaoNFCe, ACancelledNoteIsNeverCancelledAgain)
{
    Emissora loja;
    loja.inst.escreve(QStringLiteral("estacao.ini"),
                      QStringLiteral("[ESTACAO]\r\nserialvolume=0a1b2c3d\r\n"));
    const int numven = Emissora::duasvendas();
    sql("update fec_nota set numeroservidor=9001 where numero=" + N(numven));
    {
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        f.bsairClick();
    }
    EXPECT_TRUE(executatrafego(QStringLiteral("delete from envrec")));
    definerespostamodal([](QDialog &d) {
        EXPECT_EQ(d.objectName(), "fjustificativa");
        return int(QDialog::Accepted);
    });
    loja.roteiro.responde(true);
    {
        Tfgeranfce f;
        f.fazercancelamento = true;
        gera(f, numven);
        EXPECT_TRUE(f.cancelou);
        EXPECT_FALSE(f.bgerar->isEnabled());
        QTest::keyClick(&f, Qt::Key_1);
        f.bsairClick();
    }
    const size_t perguntas = loja.roteiro.mensagens().size();
    {
        Tfgeranfce f;
        f.fazercancelamento = true;
        gera(f, numven);
        EXPECT_FALSE(f.cancelou);
        f.bsairClick();
    }
    definerespostamodal({});
    ASSERT_EQ(loja.roteiro.mensagens().size(), perguntas + 1);
    EXPECT_EQ(loja.roteiro.textos().back(),
              "Esta NFC-e não pode ser cancelada - status: NFe Cancelada");
    ASSERT_EQ(loja.sefaz.eventosrecebidos().size(), 1u);
    EXPECT_EQ(nfe::validaxml(pedido(loja.sefaz.corpos(QStringLiteral("evento"))[0], "envEvento"),
                             esquemas(), QStringLiteral("envEventoCancNFe_v1.00.xsd")),
              QStringList());
    EXPECT_EQ(valor(QStringLiteral(
                  "select count(*) from auditoria where historico like '%CANCELOU O NFC-e%'")),
              "1");
    Dataset data(&geral->conexao);
    data.open("select data from fec_nota where numero=" + N(numven));
    Dataset fila(&geral->trafego);
    fila.open(QStringLiteral("select comandos from envrec order by codigo"));
    QStringList comandos;
    for (fila.first(); !fila.eof(); fila.next())
        comandos << fila.field(0).asString();
    EXPECT_EQ(
        comandos,
        QStringList({"update fec_nota set situacao='CANCELADA',nprotocolocancelamento='" +
                         campo(numven, "nprotocolocancelamento") +
                         "',situacaonfe='NFe Cancelada',caminhonfecancelamento='" +
                         campo(numven, "caminhonfecancelamento") + "' where numeroservidor=9001",
                     "cancelamentodevenda(tnvendaanterior=" + N(numven) +
                         ",nseriehd=0A1B2C3D,datavenda=" +
                         data.field(0).asDate().toString(QStringLiteral("dd/MM/yyyy")) + ")"}));
}

TEST(EmissaoNFCe, ACancellationTheTillCannotRecordIsToldAndNothingFollowsUntilItIsRecorded)
{
    Emissora loja;
    const int numven = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        f.bsairClick();
    }
    sql(QStringLiteral("create exception e_semcancelamento 'fec_nota fechada'"));
    sql(QStringLiteral("create trigger t_semcancelamento for fec_nota before update as begin "
                       "if (new.situacao='CANCELADA') then exception e_semcancelamento; end"));
    const auto fila = [&] {
        Dataset q(&geral->trafego);
        q.open("select count(*) from envrec where comandos like "
               "'cancelamentodevenda(tnvendaanterior=" +
               N(numven) + ",%'");
        return q.field(0).asInteger();
    };
    const QString auditoria =
        QStringLiteral("select count(*) from auditoria where historico like '%CANCELOU O NFC-e%'");
    cancela(loja.roteiro, numven);
    EXPECT_TRUE(loja.roteiro.textos().back().startsWith(
        QLatin1String("1) Erro ao gravar o cancelamento da NFC-e: ")))
        << s(loja.roteiro.textos().back());
    EXPECT_TRUE(log().contains(QLatin1String("1) Erro ao gravar o cancelamento da NFC-e: ")));
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(valor(auditoria), "0");
    EXPECT_EQ(fila(), 0);
    // the authority has the event: the next cancel is told so and records it
    sql(QStringLiteral("drop trigger t_semcancelamento"));
    cancela(loja.roteiro, numven);
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Cancelada");
    EXPECT_EQ(valor(auditoria), "1");
    EXPECT_EQ(fila(), 1);
}

// The back office's command cannot be queued (the traffic database lost its queue): the
// cancellation is not recorded either, so that the next try, the authority's duplicate, records
// both; a note recorded cancelled with nothing telling the back office is never left.
TEST(EmissaoNFCe, ACancellationWhoseCommandCannotBeQueuedIsNotRecorded)
{
    Emissora loja;
    const int numven = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        f.bsairClick();
    }
    geral->trafego.executa(QStringLiteral("drop table envrec"));
    cancela(loja.roteiro, numven, [](Tfgeranfce &f) { EXPECT_FALSE(f.cancelou); });
    EXPECT_EQ(loja.roteiro.textos().back(),
              "1) Erro ao gravar o cancelamento da NFC-e: o pedido à retaguarda não pôde ser "
              "gravado no banco de tráfego. Tente novamente.");
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(valor(QStringLiteral(
                  "select count(*) from auditoria where historico like '%CANCELOU O NFC-e%'")),
              "0");
}

// A cancellation sent again comes back from the authority as a duplicate (573), without the
// event's protocol: the note's state is asked for, and the event the authority registered is
// recorded with its protocol and stored. A duplicate whose event the state does not list, or
// whose state cannot be had, is told and nothing is recorded: the note waits for the next try.
TEST(EmissaoNFCe, ADuplicateCancellationIsRecordedFromTheEventTheAuthorityRegistered)
{
    Emissora loja;
    const int numven = vendaemitida();
    ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_TRUE(executatrafego(QStringLiteral("delete from envrec")));
    const QString evento = caminho("c:\\duvela\\nfe\\eventos\\110111" + campo(numven, "idnotafe") +
                                   "01-procEventoNFe.xml");
    const auto nadagravado = [&] {
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        EXPECT_FALSE(QFileInfo::exists(evento));
        EXPECT_EQ(valor("select count(*) from auditoria where historico like "
                        "'%CANCELOU O NFC-e%'"),
                  "0");
        Dataset fila(&geral->trafego);
        fila.open(QStringLiteral("select count(*) from envrec"));
        EXPECT_EQ(fila.field(0).asInteger(), 0);
    };
    const QString naoobteve = QStringLiteral(
        "A SEFAZ já tem o cancelamento desta NFC-e, mas não foi possível obter o seu protocolo: ");
    // a duplicate the authority's state does not bear out
    loja.sefaz.proxima(
        QStringLiteral("evento"),
        {SefazTeste::Tipo::Rejeita, 573, QStringLiteral("Rejeição: Duplicidade de Evento")});
    cancela(loja.roteiro, numven);
    EXPECT_EQ(loja.roteiro.textos().back(),
              naoobteve + "a consulta não trouxe o evento de cancelamento (100 - Autorizado o "
                          "uso da NF-e). Tente cancelar novamente.");
    nadagravado();
    // the authority registers the event and the answer is lost
    loja.sefaz.proxima(QStringLiteral("evento"), {SefazTeste::Tipo::AutorizaPerde, 0, {}});
    cancela(loja.roteiro, numven);
    EXPECT_TRUE(
        loja.roteiro.textos().back().startsWith(QLatin1String("Erro ao enviar cancelamento: ")))
        << s(loja.roteiro.textos().back());
    nadagravado();
    // sent again, the duplicate's state cannot be had
    loja.sefaz.proxima(QStringLiteral("consulta"),
                       {SefazTeste::Tipo::Falha, 0, QStringLiteral("Servico paralisado")});
    cancela(loja.roteiro, numven);
    EXPECT_TRUE(loja.roteiro.textos().back().startsWith(naoobteve))
        << s(loja.roteiro.textos().back());
    EXPECT_TRUE(loja.roteiro.textos().back().contains(QLatin1String("Servico paralisado")))
        << s(loja.roteiro.textos().back());
    EXPECT_TRUE(
        loja.roteiro.textos().back().endsWith(QLatin1String(". Tente cancelar novamente.")));
    nadagravado();
    // and again: the state lists the event
    cancela(loja.roteiro, numven, [](Tfgeranfce &f) { EXPECT_TRUE(f.cancelou); });
    const auto notas = loja.sefaz.notas();
    ASSERT_EQ(notas.size(), 1u);
    const QByteArray registrado = nfe::elementoxml(notas[0].eventos, "retEvento");
    ASSERT_FALSE(nfe::textoxml(registrado, "nProt").isEmpty());
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Cancelada");
    EXPECT_EQ(campo(numven, "nprotocolocancelamento"), nfe::textoxml(registrado, "nProt"));
    const QByteArray guardado = arquivo(campo(numven, "caminhonfecancelamento"));
    EXPECT_EQ(nfe::elementoxml(guardado, "retEvento"), registrado);
    EXPECT_EQ(nfe::elementoxml(guardado, "evento"), nfe::elementoxml(notas[0].eventos, "evento"));
    EXPECT_EQ(nfe::validaxml(guardado, esquemas(), QStringLiteral("procEventoCancNFe_v1.00.xsd")),
              QStringList());
    EXPECT_EQ(valor("select count(*) from auditoria where historico like '%CANCELOU O NFC-e%'"),
              "1");
    Dataset fila(&geral->trafego);
    fila.open(QStringLiteral("select count(*) from envrec"));
    EXPECT_EQ(fila.field(0).asInteger(), 1);
}

TEST(EmissaoNFCe, TheEventsOwnAnswerDecidesWhetherTheNoteIsCancelled)
{
    Emissora loja;
    struct Caso
    {
        int lote, evento;
        const char *motivo;
        bool cancelada;
        const char *resultado;
    };
    const Caso casos[] = {
        {128, 135, "Evento registrado e vinculado a NF-e", true, nullptr},
        {128, 136, "Evento registrado, mas nao vinculado a NF-e", true, nullptr},
        {128, 155, "Cancelamento homologado fora de prazo", true, nullptr},
        {128, 573, "Rejeição: Duplicidade de Evento", true, "duplicidade do evento"},
        {128, 218, "Rejeição: NF-e já está cancelada na base de dados da SEFAZ", true, nullptr},
        {128, 501, "Rejeição: Prazo de Cancelamento Superior ao Previsto", false, nullptr},
        {215, 0, "Rejeição: Falha no schema XML", false, nullptr},
    };
    Tfgeranfce f; // one form: each answer is read on its own
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.evento);
        QString xml =
            "<retEnvEvento versao=\"1.00\"><idLote>1</idLote><tpAmb>1</tpAmb>"
            "<cOrgao>35</cOrgao><cStat>" +
            N(c.lote) + "</cStat><xMotivo>" +
            (c.evento ? QStringLiteral("Lote de Evento Processado") : QString::fromUtf8(c.motivo)) +
            "</xMotivo>";
        if (c.evento)
            xml += "<retEvento versao=\"1.00\"><infEvento><tpAmb>1</tpAmb><cOrgao>35</cOrgao>"
                   "<cStat>" +
                   N(c.evento) + "</cStat><xMotivo>" + QString::fromUtf8(c.motivo) +
                   "</xMotivo></infEvento></retEvento>";
        f.MemoResp->setPlainText(xml + "</retEnvEvento>");
        QString resultado;
        f.obtermensagem(f.MemoResp, resultado);
        EXPECT_EQ(f.nfcancelada, c.cancelada);
        EXPECT_EQ(resultado, QString::fromUtf8(c.resultado ? c.resultado : c.motivo));
    }
}

TEST(EmissaoNFCe, AContingencyNoteThatFailedToBuildIsNotStoredAndIsBuiltAgainUnderItsNumber)
{
    Emissora loja;
    geral->modocontigencianfce = true; // the operator chose contingency for the sales before
    Loja::loja(QStringLiteral("codcidade='SP-X'"));
    const int numven = Emissora::duasvendas();
    {
        // in contingency nothing starts by itself, whatever asked for it: the operator presses 1
        Loja::parametro(QStringLiteral("PARAM145"), true);
        Tfgeranfce f;
        f.numven = numven;
        f.enviacontigencia = true;
        f.show();
        ASSERT_TRUE(f.Timer1->isActive());
        f.Timer1Timer();
        EXPECT_FALSE(f.Timer1->isActive());
        EXPECT_EQ(campo(numven, "nronotafe"), "");
        f.bsairClick();
        Loja::parametro(QStringLiteral("PARAM145"), false);
    }
    {
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_NE(f.coderro, 0);
        EXPECT_EQ(campo(numven, "nronotafe"), "78");
        EXPECT_EQ(campo(numven, "caminhonfe"), "");
        EXPECT_FALSE(f.bimprime->isEnabled());
        f.bsairClick();
    }
    EXPECT_TRUE(QDir(loja.inst.arquivo(QStringLiteral("nfe/validas"))).isEmpty());
    // the store's data mended and the authority back: built again under its number and sent
    Loja::loja(QStringLiteral("codcidade='3550308'"));
    geral->modocontigencianfce = false;
    {
        Tfgeranfce f;
        f.enviacontigencia = true;
        gera(f, numven, 1500);
    }
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(campo(numven, "nronotafe"), "78");
    EXPECT_EQ(valor(QStringLiteral("select ultimanotamod65 from lojas")), "78");
    ASSERT_EQ(loja.sefaz.notas().size(), 1u);
    EXPECT_EQ(loja.sefaz.notas()[0].numero, 78);
    EXPECT_EQ(campo(numven, "idnotafe"), loja.sefaz.notas()[0].chave);
}

// A note built in contingency is marked so, which is what has it sent later: a mark the
// database refuses builds no note; once the mark can be written, the note is built under its
// number and can be printed.
TEST(EmissaoNFCe, AContingencyNoteWhoseMarkIsRefusedIsNotBuilt)
{
    Emissora loja;
    geral->modocontigencianfce = true;
    const int numven = Emissora::duasvendas();
    sql(QStringLiteral("create exception e_marca 'marca recusada'"));
    sql(QStringLiteral("create trigger t_marca for fec_nota before update as begin if "
                       "(new.tipoemissao = 'CONTIGENCIA') then exception e_marca; end"));
    {
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_EQ(f.coderro, 4);
        EXPECT_EQ(campo(numven, "caminhonfe"), "");
        EXPECT_FALSE(f.bimprime->isEnabled());
        f.bsairClick();
    }
    EXPECT_TRUE(QDir(loja.inst.arquivo(QStringLiteral("nfe/validas"))).isEmpty());
    sql(QStringLiteral("drop trigger t_marca"));
    {
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_EQ(f.coderro, 0);
        EXPECT_EQ(campo(numven, "tipoemissao"), "CONTIGENCIA");
        EXPECT_EQ(campo(numven, "nronotafe"), "78");
        EXPECT_FALSE(campo(numven, "caminhonfe").isEmpty());
        EXPECT_TRUE(f.bimprime->isEnabled());
        f.bsairClick();
    }
    EXPECT_TRUE(loja.sefaz.notas().empty());
}

// A note goes to the authority only once it is marked as one the authority may hold, so that a
// later attempt asks for it by its key before building another under its number (the
// authority takes one note per number: without the mark, every later attempt would be refused
// as a duplicate and the sale would never learn of its authorised note). A mark the database
// refuses sends nothing; once it is written the note goes, once.
TEST(EmissaoNFCe, ANoteIsSentOnlyOnceMarkedAsOneTheAuthorityMayHold)
{
    Emissora loja;
    const int numven = Emissora::duasvendas();
    sql(QStringLiteral("create exception e_marca 'marca recusada'"));
    sql(QStringLiteral("create trigger t_marca for fec_nota before update as begin if "
                       "(new.contadordeconsultas = 1) then exception e_marca; end"));
    {
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_EQ(f.coderro, 54);
        EXPECT_TRUE(loja.sefaz.corpos(QStringLiteral("autorizacao")).empty());
        EXPECT_NE(campo(numven, "situacaonfe"), "NFe Aceita");
        // the database's refusal is told as what it is, not as the authority's, and no
        // contingency is offered for a note that never went
        ASSERT_FALSE(loja.roteiro.textos().empty());
        const QString texto = loja.roteiro.textos().back();
        EXPECT_TRUE(texto.startsWith("A NFC-e não foi enviada: o banco de dados recusou a marca "
                                     "de envio da nota: "))
            << s(texto);
        EXPECT_TRUE(texto.contains("marca recusada")) << s(texto);
        EXPECT_FALSE(f.tempocontigencia->isActive());
        EXPECT_TRUE(f.memoerrotransmitir->toPlainText().startsWith(
            "Erro ao gravar a NFC-e antes do envio: "));
        f.bsairClick();
    }
    sql(QStringLiteral("drop trigger t_marca"));
    {
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        EXPECT_EQ(campo(numven, "contadordeconsultas"), "1");
        f.bsairClick();
    }
    EXPECT_EQ(loja.sefaz.corpos(QStringLiteral("autorizacao")).size(), 1u);
    ASSERT_EQ(loja.sefaz.notas().size(), 1u);
    EXPECT_EQ(campo(numven, "idnotafe"), loja.sefaz.notas()[0].chave);
}

// With the automatic contingency on, a mark the database refuses before the note goes (the
// stored note's record, the sending's mark) starts no contingency: nothing went, the authority
// may well be reached, and the operator was told the database refused. No offline note is
// built; the next "1" issues the note.
TEST(EmissaoNFCe, ADatabaseRefusalBeforeTheSendingNeverStartsTheAutomaticContingency)
{
    for (const char *condicao : {"new.contadordeconsultas = 1", "new.situacaonfe = 'NFe Gerada'"}) {
        SCOPED_TRACE(condicao);
        Emissora loja;
        Loja::parametro(QStringLiteral("param174"), true);
        const int numven = Emissora::duasvendas();
        sql(QStringLiteral("create exception e_marca 'marca recusada'"));
        sql(QStringLiteral("create trigger t_marca for fec_nota before update as begin if (%1) "
                           "then exception e_marca; end")
                .arg(QLatin1String(condicao)));
        {
            Tfgeranfce f;
            gera(f, numven);
            EXPECT_NE(f.coderro, 0);
            EXPECT_FALSE(geral->modocontigencianfce);
            EXPECT_NE(campo(numven, "tipoemissao"), "CONTIGENCIA");
            EXPECT_FALSE(f.bimprime->isEnabled());
            EXPECT_TRUE(loja.sefaz.corpos(QStringLiteral("autorizacao")).empty());
            f.bsairClick();
        }
        sql(QStringLiteral("drop trigger t_marca"));
        {
            Tfgeranfce f;
            gera(f, numven);
            EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
            EXPECT_EQ(campo(numven, "tipoemissao"), "NORMAL");
            f.bsairClick();
        }
        EXPECT_EQ(loja.sefaz.notas().size(), 1u);
    }
}

// A note whose state, client or counter could not be read says which: no certificate's
// fault. Nothing is numbered, built nor sent over a state that could not be read, and the next
// "1" issues the note.
TEST(EmissaoNFCe, AReadThatFailsBeforeTheNoteIsBuiltIsNamed)
{
    struct Caso
    {
        const char *leitura;
        const char *texto;
        int pular = 0; // the form's header reads the note as it shows
    };
    for (const Caso &c :
         {Caso{"* from fec_nota where numero", "2) Erro ao carregar dados: ", 1},
          Caso{"* from clientes where codigo", "Erro ao ler o cliente da NFC-e: "},
          Caso{"as ultimanotamod65 from lojas", "Erro ao ler a numeração da NFC-e: "}}) {
        SCOPED_TRACE(c.leitura);
        Emissora loja;
        const int numven = Emissora::duasvendas();
        Tfgeranfce f;
        {
            LeituraQueFalha falha(QString::fromLatin1(c.leitura), 1, c.pular);
            gera(f, numven);
            EXPECT_EQ(falha.falhas(), 1);
        }
        const std::vector<QString> textos = loja.roteiro.textos();
        const QString todos = QStringList(textos.begin(), textos.end()).join(" / ");
        ASSERT_FALSE(textos.empty());
        EXPECT_TRUE(std::none_of(textos.begin(), textos.end(), [](const QString &t) {
            return t.startsWith("Erro ao configurar certificado");
        })) << s(todos);
        EXPECT_TRUE(std::any_of(textos.begin(), textos.end(), [&c](const QString &t) {
            return t.startsWith(QString::fromUtf8(c.texto));
        })) << s(todos);
        EXPECT_TRUE(loja.sefaz.corpos(QStringLiteral("autorizacao")).empty());
        EXPECT_EQ(campo(numven, "nronotafe"), "");
        f.bgerarClick();
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        f.bsairClick();
    }
}

TEST(EmissaoNFCe, MissingFilesAShortJustificationAndNoPrinterAreToldAndTheSaleStillFinishes)
{
    Emissora loja;
    const auto terminada = [](int numven) {
        EXPECT_EQ(valor(QStringLiteral("select fechoupdv||' '||numerovenda from flags")), "SIM 0");
        EXPECT_EQ(valor("select sinctrafego from fec_saidas where numero=" + N(numven)), "SIM");
    };
    {
        SCOPED_TRACE("no web-service list: nothing numbered");
        QFile::rename(loja.inst.arquivo(QStringLiteral("ACBrNFeServicos.ini")),
                      loja.inst.arquivo(QStringLiteral("servicos.guardado")));
        const int numven = Emissora::duasvendas();
        sql(QStringLiteral("update flags set fechoupdv='NAO', numerovenda='9'"));
        {
            Tfgeranfce f;
            gera(f, numven);
            EXPECT_EQ(loja.roteiro.textos().back(),
                      "Não achei o arquivo acbrnfeservicos.ini\rResponsável pela transmissão da "
                      "NFC-e");
            EXPECT_EQ(campo(numven, "nronotafe"), "");
            EXPECT_EQ(valor(QStringLiteral("select ultimanotamod65 from lojas")), "77");
            f.bsairClick();
        }
        terminada(numven);
        QFile::rename(loja.inst.arquivo(QStringLiteral("servicos.guardado")),
                      loja.inst.arquivo(QStringLiteral("ACBrNFeServicos.ini")));
    }
    const int numven = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        f.bsairClick();
    }
    const auto imprime = [&] {
        reimprime(numven);
        return loja.roteiro.textos().back();
    };
    {
        SCOPED_TRACE("no printer");
        sql(QStringLiteral("update param2 set impressoranfce='NAOEXISTE' where codigo=1"));
        geral->clientparam2.open();
        EXPECT_TRUE(imprime().startsWith(QLatin1String("5) Erro ao imprimir: "))) << s(imprime());
        Emissora::escpos();
        loja.inst.escreve(QStringLiteral("portas.ini"),
                          QStringLiteral("[PORTAS]\r\nLPT1=/dev/naoexiste/lp0\r\n"));
        EXPECT_TRUE(imprime().startsWith(QLatin1String("5) Erro ao imprimir: "))) << s(imprime());
    }
    {
        SCOPED_TRACE("a justification too short: nothing sent");
        definerespostamodal([](QDialog &d) {
            // fourteen characters once trimmed
            if (auto *j = qobject_cast<TfJustificativa *>(&d))
                j->texto->setText(QStringLiteral("  Venda cancelád  "));
            return int(QDialog::Accepted);
        });
        Tfgeranfce f;
        f.fazercancelamento = true;
        gera(f, numven);
        definerespostamodal({});
        EXPECT_EQ(loja.roteiro.textos().back(),
                  "Justificativa deve conter no minimo 15 caracteres");
        EXPECT_TRUE(loja.sefaz.corpos(QStringLiteral("evento")).empty());
        f.bsairClick();
    }
    {
        SCOPED_TRACE("the note's file gone");
        QFile::remove(caminho(campo(numven, "caminhonfe")));
        EXPECT_EQ(imprime(), "Não achei o xml para impressão");
        Tfgeranfce f;
        f.fazercancelamento = true;
        gera(f, numven);
        EXPECT_EQ(loja.roteiro.textos().back(), "O arquivo da NFC-e não foi encontrado");
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        f.bsairClick();
    }
    {
        SCOPED_TRACE("no note recorded for the sale: nothing asked nor sent");
        sql("update fec_nota set caminhonfe=null where numero=" + N(numven));
        definerespostamodal([](QDialog &d) {
            ADD_FAILURE() << "asked: " << d.objectName().toStdString();
            return int(QDialog::Rejected);
        });
        Tfgeranfce f;
        f.fazercancelamento = true;
        gera(f, numven);
        definerespostamodal({});
        EXPECT_EQ(loja.roteiro.textos().back(),
                  "Não achei a nota na pasta! Portanto não poderei cancelar");
        EXPECT_TRUE(loja.sefaz.corpos(QStringLiteral("evento")).empty());
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        f.bsairClick();
    }
    terminada(numven);
}

// A silent authority on its other calls: the query of a note that may have reached it and the
// cancellation each wait beside the form, the seconds counted in the wait window, Esc held, and
// end by their limit told as a time-out; nothing is written for them.
TEST(EmissaoNFCe, TheAuthoritysQueryAndCancellationWaitBesideTheFormUntilTheirLimit)
{
    Emissora loja;
    const auto confere = [](const EsperaVista &v, const QString &texto) {
        EXPECT_TRUE(v.esc);
        ASSERT_GE(v.vistos.size(), 3);
        EXPECT_EQ(s(v.vistos.front()), s(texto + "... 0 s"));
    };
    // the note sent without answer, then asked for by its key
    const int numven = Emissora::duasvendas();
    loja.sefaz.proxima(QStringLiteral("autorizacao"), {SefazTeste::Tipo::TempoEsgotado, 0, {}, 1});
    {
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Gerada");
        f.bsairClick();
    }
    loja.sefaz.proxima(QStringLiteral("consulta"), {SefazTeste::Tipo::TempoEsgotado, 0, {}, 1});
    {
        Tfgeranfce f;
        f.numven = numven;
        f.show();
        EsperaVista v(loja.roteiro, &f, QStringLiteral("Consultando NFe"));
        f.bgerarClick();
        confere(v, QStringLiteral("Consultando NFe"));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.coderro, 54);
        EXPECT_TRUE(campo(numven, "retornosefaz")
                        .contains(QLatin1String("Tempo esgotado esperando a SEFAZ "
                                                "(NFeConsultaProtocolo4)")))
            << s(campo(numven, "retornosefaz"));
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Gerada");
        EXPECT_EQ(loja.sefaz.nfesrecebidas().size(), 1u); // not sent again
        f.bsairClick();
    }
    // an authorised note whose cancellation the authority takes and never answers
    const int outra = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, outra);
        ASSERT_EQ(campo(outra, "situacaonfe"), "NFe Aceita");
        f.bsairClick();
    }
    loja.sefaz.proxima(QStringLiteral("evento"), {SefazTeste::Tipo::TempoEsgotado, 0, {}, 1});
    definerespostamodal([](QDialog &) { return int(QDialog::Accepted); }); // the justification
    loja.roteiro.responde(true);
    {
        Tfgeranfce f;
        f.fazercancelamento = true;
        f.numven = outra;
        f.show();
        EsperaVista v(loja.roteiro, &f, QStringLiteral("Enviando cancelamento de NFe"));
        f.bgerarClick();
        definerespostamodal({});
        confere(v, QStringLiteral("Enviando cancelamento de NFe"));
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(loja.roteiro.textos().back().startsWith(
            QLatin1String("Erro ao enviar cancelamento: Tempo esgotado esperando a SEFAZ "
                          "(NFeRecepcaoEvento4)")))
            << s(loja.roteiro.textos().back());
        EXPECT_EQ(loja.roteiro.respostasPendentes(), 0);
        f.bsairClick();
    }
    EXPECT_EQ(campo(outra, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(valor(QStringLiteral("select count(*) from auditoria where historico like "
                                   "'%CANCELOU O NFC-e%'")),
              "0");
}
