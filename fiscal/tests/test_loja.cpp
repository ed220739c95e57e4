// The store registration at the till: the series of another computer of the store refused,
// the series saved as a number, the authority's status asked with the saved settings; the
// logo; the certificate settings unlocked by a manager, the file and the folder's certificates.
#include "apoioemissao.h"

#include "arquivosfiscais.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/modal.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/legendas.h"
#include "testsupport/leituraquefalha.h"
#include "uloja.h"
#include "uselecionacertificado.h"

#include <QFileDialog>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace apoioemissao;

TEST(Loja, ASeriesOfAnotherComputerIsRefusedAndTheServiceStatusIsShownLeavingTheTillAsItWas)
{
    Emissora loja;
    ASSERT_TRUE(gravaservidor(
        QStringLiteral("insert into maquinas(nserie,nomecomputador,codloja,nseriemod65) "
                       "values('OUTRO','CAIXA 2',1,7)")));
    Tfloja f;
    f.show();
    EXPECT_EQ(f.tcnpj->text(), "11.222.333/0001-81");
    // the last number takes digits only
    const QString ultima = f.tultimanotamod65->text();
    f.tultimanotamod65->clear();
    QTest::keyClicks(f.tultimanotamod65, "12a-3");
    EXPECT_EQ(f.tultimanotamod65->text(), "123");
    f.tultimanotamod65->setText(ultima);
    EXPECT_EQ(f.crt->currentIndex(), 0);
    f.tnseriemod65->setValue(Money::fromText(QStringLiteral("7")));
    f.bsalvaClick();
    EXPECT_EQ(loja.roteiro.textos().back(),
              "Este nº de série já está sendo usado pelo computador: CAIXA 2 da loja: 1");
    EXPECT_EQ(valor(QStringLiteral("select nseriemod65 from lojas")), "1");
    // an empty series is 0 and saves; then the status of the service with the saved settings,
    // asked while a sale interrupted by a fall waits on the till with its card charges: the
    // sale stays to be recovered and the charges to be reversed at the next start
    sql(QStringLiteral("update flags set fechoupdv='NAO', numerovenda='9'"));
    sql(QStringLiteral("insert into tef(codloja,tipodotef,texto,valor,cancela) "
                       "values(1,'DESTAXA','D1',15,'SIM')"));
    sql(QStringLiteral("insert into tef(codloja,tipodotef,texto,valor,tipocartao) "
                       "values(1,'POS CONTROLE','C1',10,'CRÉDITO')"));
    f.tnseriemod65->clear();
    f.tprocon->setText(QStringLiteral("PROCON 151"));
    loja.roteiro.responde(true); // the save's confirmation
    FormularioInicialTeste inicio;
    // by its key, Alt+T, as every step of the form
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(&f, Qt::Key_T, Qt::AltModifier);
    // a button pressed by its key is shown pressed and clicks a moment after
    EXPECT_TRUE(QTest::qWaitFor([&] { return loja.roteiro.respostasPendentes() == 0; }, 10000));
    EXPECT_EQ(valor(QStringLiteral("select coalesce(nseriemod65,0)||' '||procon from lojas")),
              "0 PROCON 151");
    EXPECT_EQ(loja.roteiro.textos().back(), "Serviço em Operação");
    EXPECT_EQ(loja.sefaz.corpos(QStringLiteral("status")).size(), 1u);
    EXPECT_EQ(valor(QStringLiteral("select fechoupdv||' '||numerovenda from flags")), "NAO 9");
    EXPECT_EQ(valor(QStringLiteral("select list(tipodotef||':'||coalesce(cancela,''),',') from "
                                   "(select tipodotef,cancela from tef order by tipodotef)")),
              "DESTAXA:SIM,POS CONTROLE:");
    const QColor comum = QApplication::palette().color(QPalette::ToolTipBase);
    EXPECT_EQ(inicio.cores, (std::vector<QColor>{comum}));
}

// A series only another computer of this store holds is refused: the one this computer holds
// (its name stored in another case, between blanks) and one of a computer of another store
// are saved. A regime the list does not know shows the normal one.
TEST(Loja, ASeriesOfThisComputerOrOfAnotherStoreIsSavedAndAnUnknownRegimeShowsTheNormalOne)
{
    Emissora loja;
    sql(QStringLiteral("update lojas set crt='9'"));
    const struct
    {
        const char *caso;
        QString computador;
        int codloja;
        const char *serie;
    } casos[] = {
        {"this computer", " " + lenomecomputador().toLower() + " ", 1, "7"},
        {"another store", QStringLiteral("CAIXA 2"), 2, "8"},
    };
    for (const auto &c : casos)
        ASSERT_TRUE(gravaservidor(
            "insert into maquinas(nserie,nomecomputador,codloja,nseriemod65) values(" +
            quoted(QString::fromUtf8(c.caso)) + "," + quoted(c.computador) + "," + N(c.codloja) +
            "," + QString::fromUtf8(c.serie) + ")"))
            << s(ultimafalhagravacao());
    Tfloja f;
    f.show();
    EXPECT_EQ(f.crt->currentText(), "3 - REGIME NORMAL");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        f.tnseriemod65->setValue(Money::fromText(QString::fromUtf8(c.serie)));
        loja.roteiro.responde(true); // the save's confirmation
        f.bsalvaClick();
        EXPECT_EQ(loja.roteiro.textos().back(), "Gravação efetuada com sucesso");
        EXPECT_EQ(valor(QStringLiteral("select nseriemod65 from lojas")), c.serie);
    }
}

// The station's last NFC-e number is not emptied once set, nor put back below a number one of
// its sales took in the series (a sale numbered but not yet stored counts for any series): the
// next sale would take a number a note already carries. Another series starts where it likes.
TEST(Loja, TheLastNoteNumberNeverGoesBackOverANumberASaleTook)
{
    Emissora loja;
    apoionfce::venda({{"1", {}}}, {}, {{"nronotafe", "80"}, {"nserie", "'1'"}});
    apoionfce::venda({{"1", {}}}, {}, {{"nronotafe", "81"}});
    apoionfce::venda({{"1", {}}}, {}, {{"nronotafe", "95"}, {"modelo", "'59'"}});
    Tfloja f;
    f.show();
    EXPECT_EQ(f.tultimanotamod65->text(), "77");
    const std::pair<const char *, const char *> recusadas[] = {
        {"", "Informe o nº da última nota emitida por esse caixa"},
        {"80", "Esse caixa já deu o nº 81 a uma nota nesse nº de série: a última nota não pode "
               "ser menor"}};
    for (const auto &[ultima, texto] : recusadas) {
        f.tultimanotamod65->setText(QString::fromUtf8(ultima));
        f.bsalvaClick();
        EXPECT_EQ(loja.roteiro.textos().back(), QString::fromUtf8(texto)) << ultima;
        EXPECT_EQ(valor(QStringLiteral("select ultimanotamod65 from lojas")), "77");
    }
    f.tultimanotamod65->setText(QStringLiteral("81"));
    loja.roteiro.responde(true);
    f.bsalvaClick();
    EXPECT_EQ(loja.roteiro.textos().back(), "Gravação efetuada com sucesso");
    EXPECT_EQ(valor(QStringLiteral("select ultimanotamod65 from lojas")), "81");
    // a series of its own: the sale of series 1 does not count, the one not stored does
    f.tnseriemod65->setValue(Money::fromText(QStringLiteral("2")));
    f.tultimanotamod65->setText(QStringLiteral("0"));
    f.bsalvaClick();
    EXPECT_TRUE(loja.roteiro.textos().back().startsWith("Esse caixa já deu o nº 81 "));
    sql(QStringLiteral("update fec_nota set nserie='1' where nronotafe=81"));
    loja.roteiro.responde(true);
    f.bsalvaClick();
    EXPECT_EQ(valor(QStringLiteral("select ultimanotamod65||' '||nseriemod65 from lojas")), "0 2");
}

// A check of the series or of the last note whose read fails saves nothing: the series is not
// taken as free, nor the counter as unbound, and the operator hears why.
TEST(Loja, ASeriesOrALastNoteThatCouldNotBeCheckedSavesNothing)
{
    Emissora loja;
    apoionfce::venda({{"1", {}}}, {}, {{"nronotafe", "81"}});
    const struct
    {
        const char *leitura, *texto;
    } casos[] = {{"from maquinas where nseriemod65=", "Erro ao verificar a série: "},
                 {"ultimanotamod65 from lojas where codigo=", "Erro ao verificar a última nota: "},
                 {"from fec_nota where coalesce(modelo", "Erro ao verificar a última nota: "}};
    const QString guardado = QStringLiteral("select coalesce(nseriemod65,0)||' '||"
                                            "coalesce(ultimanotamod65,0) from lojas");
    const QString antes = valor(guardado);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.leitura);
        Tfloja f;
        f.show();
        f.tnseriemod65->setValue(Money::fromText(QStringLiteral("7")));
        f.tultimanotamod65->setText(QStringLiteral("60"));
        LeituraQueFalha falha(QString::fromLatin1(c.leitura), 1);
        f.bsalvaClick();
        EXPECT_EQ(falha.falhas(), 1);
        EXPECT_TRUE(loja.roteiro.textos().back().startsWith(QString::fromUtf8(c.texto)))
            << loja.roteiro.textos().back().toStdString();
        EXPECT_EQ(valor(guardado), antes);
        EXPECT_EQ(valor(QStringLiteral("select count(*) from maquinas where nseriemod65=7")), "0");
    }
}

// Homologation numbers from the store's test counter: its notes bind nothing in the series of
// production, and the switch to production with "Última nota" 0 starts the series again, as
// the setting-up steps say. Within production the guard stays: a production note binds.
TEST(Loja, NotesOfHomologationLeaveTheSeriesOfProductionFree)
{
    Emissora loja;
    loja.homologacao();
    for (int numero = 1; numero <= 2; ++numero) {
        const int numven = Emissora::duasvendas();
        Tfgeranfce f;
        gera(f, numven);
        f.bsairClick();
        ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        ASSERT_EQ(campo(numven, "nronotafe"), N(numero));
    }
    // Ambiente 1 and the last number typed in the store registration, saved when `confirma`
    // (the save's question answered); the last text shown
    const auto salva = [&](const char *ultima, bool confirma = true) {
        Tfloja f;
        f.show();
        f.tNFETIPOAMBIENTE->setValue(Money::fromText(QStringLiteral("1")));
        f.tultimanotamod65->setText(QString::fromUtf8(ultima));
        if (confirma) loja.roteiro.responde(true);
        f.bsalvaClick();
        EXPECT_EQ(loja.roteiro.respostasPendentes(), 0);
        return loja.roteiro.textos().back();
    };
    EXPECT_EQ(salva("0"), "Gravação efetuada com sucesso");
    EXPECT_EQ(valor(QStringLiteral("select nfetipoambiente||' '||ultimanotamod65 from lojas")),
              "1 0");
    // a number of the store's own choosing is taken too
    EXPECT_EQ(salva("5"), "Gravação efetuada com sucesso");
    const int numven = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, numven);
        f.bsairClick();
    }
    ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    ASSERT_EQ(campo(numven, "nronotafe"), "6");
    for (const char *ultima : {"5", "0"})
        EXPECT_EQ(salva(ultima, false), "Esse caixa já deu o nº 6 a uma nota nesse nº de série: a "
                                        "última nota não pode ser menor")
            << ultima;
    EXPECT_EQ(valor(QStringLiteral("select ultimanotamod65 from lojas")), "6");
}

// Test sales numbered in homologation and refused there, still waiting: the switch to
// production is refused, naming them, since issued after it each would carry its test number
// into the production series, whose counter gives that number to another sale. Once each is
// issued in homologation or given up, the switch goes, and production numbers from 1.
TEST(Loja, TheSwitchToProductionWaitsForTheTestNotesLeftPending)
{
    Emissora loja;
    loja.homologacao(2);
    std::vector<int> pendentes;
    for (int i = 0; i < 2; ++i) {
        pendentes.push_back(Emissora::duasvendas());
        loja.sefaz.proxima(QStringLiteral("autorizacao"),
                           {SefazTeste::Tipo::Rejeita, 225,
                            QStringLiteral("Rejeição: Falha no Schema XML da NFC-e")});
        Tfgeranfce f;
        gera(f, pendentes.back());
        f.bsairClick();
        ASSERT_EQ(campo(pendentes.back(), "situacaonfe"), "NFe com Erro");
        ASSERT_EQ(campo(pendentes.back(), "nronotafe"), N(i + 3));
    }
    // "Ambiente" 1 and "Última nota" 0 saved; the last text shown
    const auto producao = [&](bool confirma) {
        Tfloja f;
        f.show();
        f.tNFETIPOAMBIENTE->setValue(Money::fromText(QStringLiteral("1")));
        f.tultimanotamod65->setText(QStringLiteral("0"));
        if (confirma) loja.roteiro.responde(true);
        f.bsalvaClick();
        EXPECT_EQ(loja.roteiro.respostasPendentes(), 0);
        return loja.roteiro.textos().back();
    };
    EXPECT_EQ(producao(false), "Existem notas de homologação pendentes nas vendas: " +
                                   N(pendentes[0]) + ", " + N(pendentes[1]) +
                                   ". Transmita-as ou inutilize-as antes de mudar o ambiente para "
                                   "produção");
    EXPECT_EQ(valor(QStringLiteral("select nfetipoambiente from lojas")), "2");
    // the first issued in homologation, the second given up
    {
        Tfgeranfce f;
        gera(f, pendentes[0]);
        f.bsairClick();
    }
    ASSERT_EQ(campo(pendentes[0], "situacaonfe"), "NFe Aceita");
    sql("update fec_nota set situacaonfe='NFe Inutilizada' where numero=" + N(pendentes[1]));
    EXPECT_EQ(producao(true), "Gravação efetuada com sucesso");
    EXPECT_EQ(valor(QStringLiteral("select nfetipoambiente||' '||ultimanotamod65 from lojas")),
              "1 0");
    const int numven = vendaemitida();
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(campo(numven, "nronotafe"), "1");
    EXPECT_EQ(nfe::textoxml(arquivo(campo(numven, "caminhonfe")), "tpAmb"), "1");
    EXPECT_EQ(campo(pendentes[0], "nronotafe"), "3");
    EXPECT_EQ(campo(pendentes[1], "nronotafe"), "4");
}

// A silent authority: the status is awaited beside the form, the seconds counted in the wait
// window; Esc, which leaves the form, is held while the call runs; the wait ends by its limit,
// told as a time-out.
TEST(Loja, TheStatusOfASilentAuthorityIsAwaitedBesideTheFormUntilItsLimit)
{
    Emissora loja;
    Tfloja f;
    f.show();
    loja.sefaz.proxima(QStringLiteral("status"), {SefazTeste::Tipo::TempoEsgotado, 0, {}, 1});
    loja.roteiro.responde(true); // the save's confirmation
    EsperaVista v(loja.roteiro, &f, QStringLiteral("Verificando Status do servico"));
    f.bstatusClick();
    EXPECT_TRUE(v.esc);
    ASSERT_GE(v.vistos.size(), 3);
    EXPECT_EQ(s(v.vistos.front()), "Verificando Status do servico... 0 s");
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(loja.roteiro.textos().back().startsWith(
        QLatin1String("Erro ao consultar status\nTempo esgotado esperando a SEFAZ "
                      "(NFeStatusServico4)")))
        << s(loja.roteiro.textos().back());
    EXPECT_EQ(loja.sefaz.corpos(QStringLiteral("status")).size(), 1u);
}

// The form at the stores' screens: centred on the smallest, 1024x768, it lies wholly on it, and
// every caption of every tab shows whole, each button's no wider than the button. Its size does
// not follow the screen, so a 1366x768 one shows it as this one does.
TEST(Loja, EveryCaptionShowsWholeOnTheSmallestScreen)
{
    Emissora loja;
    Tfloja f;
    f.show();
    const QSize tela(1024, 768);
    centralizaform(f, tela, {});
    EXPECT_TRUE(QRect(QPoint(0, 0), tela).contains(f.frameGeometry()))
        << f.frameGeometry().width() << "x" << f.frameGeometry().height();
    int botoes = 0;
    for (int i = 0; i < f.abas->count(); ++i) {
        f.abas->setCurrentIndex(i);
        QCoreApplication::processEvents();
        SCOPED_TRACE(s(f.abas->tabText(i)));
        EXPECT_EQ(legendascortadas(f), QStringList());
        for (TSpeedButton *b : f.findChildren<TSpeedButton *>())
            botoes += b->isVisible();
    }
    // the five of the foot on each tab, the logo's two and the certificate's two
    EXPECT_EQ(botoes, 5 * 5 + 2 + 2);
}

namespace {

// The file dialog answered with a file; an empty name cancels it. `pasta` gets the folder the
// dialog opened in.
void escolhe(const QString &arquivo, QString *pasta = nullptr)
{
    definerespostamodal([arquivo, pasta](QDialog &d) {
        auto *f = qobject_cast<QFileDialog *>(&d);
        EXPECT_NE(f, nullptr) << d.objectName().toStdString();
        if (f && pasta) *pasta = f->directory().canonicalPath();
        if (!f || arquivo.isEmpty()) return int(QDialog::Rejected);
        f->selectFile(arquivo);
        return int(QDialog::Accepted);
    });
}

QString real(const QString &pasta)
{
    return QDir(pasta).canonicalPath();
}

QByteArray foto()
{
    Dataset q(&geral->conexao);
    q.open(QStringLiteral("select foto from lojas where codigo=1"));
    return q.field(0).valor().toByteArray();
}

} // namespace

TEST(Loja, TheLogoIsKeptAsABitmapAndGoesWithTheFilesMadeFromIt)
{
    Emissora loja;
    const QString cache = loja.inst.arquivo(QStringLiteral("logo11222333000181.bmp"));
    QImage imagem(40, 20, QImage::Format_RGB32);
    imagem.fill(Qt::blue);
    for (const char *nome : {"logo.jpg", "logo.gif", "logo.bmp"})
        imagem.save(loja.inst.arquivo(QLatin1String(nome)));
    Tfloja f;
    f.show();
    struct Caso
    {
        const char *arquivo;
        const char *mensagem;
    };
    const std::vector<Caso> recusados = {
        {"", "Não foi selecionada nenhuma imagem para exibição!"},
        {"logo.jpg", "Vou copiar essa imagem para formato BMP (Padrão usado no NFCe) Carregue "
                     "novamente a imagem correta"},
        {"logo.gif", "Formato de imagem não suportado! Formato suportado: bmp"},
    };
    for (const Caso &c : recusados) {
        SCOPED_TRACE(c.arquivo);
        imagem.save(cache);
        QString pasta;
        escolhe(*c.arquivo ? loja.inst.arquivo(QLatin1String(c.arquivo)) : QString(), &pasta);
        f.Button1Click();
        EXPECT_EQ(pasta, real(loja.inst.pasta())); // the installation folder
        EXPECT_EQ(loja.roteiro.textos().back(), QString::fromUtf8(c.mensagem));
        EXPECT_TRUE(foto().isEmpty());
        EXPECT_FALSE(QFile::exists(cache)); // gone whatever was chosen
    }
    // the JPEG's bitmap copy, beside it, for the operator to load
    EXPECT_TRUE(QFile::exists(loja.inst.arquivo(QStringLiteral("logo.bmp"))));
    QFile::remove(loja.inst.arquivo(QStringLiteral("logo.bmp")));
    imagem.save(loja.inst.arquivo(QStringLiteral("logo.bmp")));
    escolhe(loja.inst.arquivo(QStringLiteral("logo.bmp")));
    f.Button1Click();
    definerespostamodal({});
    QImage guardada;
    ASSERT_TRUE(guardada.loadFromData(foto(), "BMP"));
    EXPECT_EQ(guardada.size(), QSize(40, 20));
    EXPECT_EQ(guardada.pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_FALSE(f.tfoto->pixmap().isNull());
    // the emission writes the receipt's logo from the row
    EmissaoNFCe e;
    e.ObtemFoto(QStringLiteral("foto"), e.tfoto);
    EXPECT_EQ(QImage(cache).size(), QSize(40, 20));

    loja.roteiro.responde(false);
    f.bapagaClick();
    EXPECT_FALSE(foto().isEmpty());
    loja.roteiro.responde(true);
    f.bapagaClick();
    EXPECT_EQ(loja.roteiro.textos().back(), "Confirma a exclusão desta foto ?");
    EXPECT_TRUE(foto().isEmpty());
    EXPECT_FALSE(QFile::exists(cache));
    EXPECT_TRUE(f.tfoto->pixmap().isNull());
}

TEST(Loja, TheCertificateSettingsOpenToAManagerWhoPicksTheFileOrACertificateOfTheFolder)
{
    Emissora loja;
    sql(QStringLiteral(
        "insert into vendedor(codigo,nome,titulo,senha) values(42,'GERENTE','GERENTE','2')"));
    sql(QStringLiteral(
        "insert into vendedor(codigo,nome,titulo,senha) values(43,'CAIXA','VENDEDOR','3')"));
    sql(QStringLiteral(
        "insert into vendedor(codigo,nome,titulo,senha) values(44,'FISCAL','gerente','4')"));
    Tfloja f;
    f.show();
    // locked: nothing changes
    f.bconfigpadraoClick();
    EXPECT_EQ(loja.roteiro.textos().back(), "Habilite a edição dos dados do certificado");
    f.pesquisarClick();
    f.buscarcertificadoClick();
    EXPECT_EQ(f.tNSERIECERTIFICADO->text(), "");
    const QString recusa = QStringLiteral(
        "Operação não validada.\r Causas prováveis: Esta operação é valida somente para usuários "
        "com títulos de Gerentes ou executivos, \rA Senha pode estar inválida ou a operação de "
        "validação foi cancelada");
    // a title as the manager's authorisation compares it: "gerente" is no manager's
    for (const int codigo : {999, 43, 44}) {
        definerespostamodal([codigo](QDialog &) { return codigo; });
        f.balteraClick();
        EXPECT_EQ(loja.roteiro.textos().back(), recusa);
        EXPECT_FALSE(f.pnl_certificado->isEnabled());
    }
    definerespostamodal([](QDialog &) { return 42; });
    f.balteraClick();
    EXPECT_EQ(loja.roteiro.textos().back(), "Os dados do certificado podem ser alterados");
    ASSERT_TRUE(f.pnl_certificado->isEnabled());
    // The file of the certificate, the dialog opening in the certificate folder: one of that
    // folder kept by its name alone, one elsewhere in the installation by its path from there,
    // one outside by this PC's path; each saved, and found by the emission.
    QTemporaryDir outro;
    const QString pfx = loja.inst.arquivo(QStringLiteral("certificado/loja.pfx"));
    const QString fora = QDir(outro.path()).filePath(QStringLiteral("loja.pfx"));
    ASSERT_TRUE(QDir(loja.inst.pasta()).mkdir(QStringLiteral("Copias")));
    ASSERT_TRUE(QFile::copy(pfx, loja.inst.arquivo(QStringLiteral("Copias/loja.pfx"))));
    ASSERT_TRUE(QFile::copy(pfx, fora));
    const std::pair<QString, QString> arquivos[] = {
        {pfx, QStringLiteral("loja.pfx")},
        {loja.inst.arquivo(QStringLiteral("Copias/loja.pfx")),
         QStringLiteral("c:\\duvela\\Copias\\loja.pfx")},
        {fora, fora},
    };
    for (const auto &[arquivo, guardado] : arquivos) {
        SCOPED_TRACE(s(arquivo));
        QString pasta;
        escolhe(arquivo, &pasta);
        f.buscarcertificadoClick();
        EXPECT_EQ(pasta, real(loja.inst.arquivo(QStringLiteral("certificado"))));
        EXPECT_EQ(f.tlocalcertificado->text(), guardado);
        loja.roteiro.responde(true); // the save's confirmation
        f.bsalvaClick();
        EXPECT_EQ(valor(QStringLiteral("select localcertificado from lojas")), guardado);
        EXPECT_EQ(QFileInfo(caminho(baixacertificado())).canonicalFilePath(),
                  QFileInfo(arquivo).canonicalFilePath());
    }
    // a certificate of the folder that the typed password opens, kept by its serial number
    f.tsenhacertificado->setText(QStringLiteral("1234"));
    QString serie;
    definerespostamodal([&](QDialog &d) {
        auto *s = qobject_cast<Tfselecionacertificado *>(&d);
        EXPECT_NE(s, nullptr);
        if (!s || s->grade->rowCount() != 1) return int(QDialog::Rejected);
        serie = s->grade->item(0, 1)->text();
        s->escolhe(0);
        return int(QDialog::Accepted);
    });
    f.pesquisarClick();
    definerespostamodal({});
    ASSERT_FALSE(serie.isEmpty());
    EXPECT_EQ(loja.roteiro.textos().back(),
              "Vou gravar o número de série: \n" + serie + "\n" + N(serie.size()) + " posições");
    EXPECT_EQ(valor(QStringLiteral("select nseriecertificado from lojas")), serie);
    EXPECT_EQ(f.tNSERIECERTIFICADO->text(), serie);
    // a wrong password opens none of them: the dialog lists nothing, nothing is written
    f.tsenhacertificado->setText(QStringLiteral("errada"));
    definerespostamodal([](QDialog &d) {
        auto *s = qobject_cast<Tfselecionacertificado *>(&d);
        EXPECT_EQ(s ? s->grade->rowCount() : -1, 0);
        return int(QDialog::Rejected);
    });
    const auto antes = loja.roteiro.textos().size();
    f.pesquisarClick();
    definerespostamodal({});
    EXPECT_EQ(loja.roteiro.textos().size(), antes);
    // "Conf. Padrão" now takes
    f.bconfigpadraoClick();
    EXPECT_EQ(f.tSSLib->currentText(), "CUSTOM");
    EXPECT_EQ(f.tssltype->currentText(), "LT_TSLV1_2");
    EXPECT_EQ(f.TCryptLib->currentText(), "WINCRYPT");
    EXPECT_EQ(f.THttpLib->currentText(), "WININET");
    EXPECT_EQ(f.TXmlSignLib->currentText(), "LIBXML2");
}

TEST(Loja, TheSatEditionHidesTheNotesTabTheSeriesGoesToThisStationAndEscLeaves)
{
    Emissora loja;
    struct Inicio : FormularioInicial
    {
        QString serialdisco() const override { return QStringLiteral(" 9A3F01C2 "); }
    } inicio;
    fbalcora = &inicio;
    ASSERT_TRUE(gravaservidor(
        QStringLiteral("insert into maquinas(nserie,nomecomputador,codloja,nseriemod65) "
                       "values('9A3F01C2',"
                       "'CAIXA 1',1,1)")))
        << s(ultimafalhagravacao());
    {
        Tfloja f;
        f.show();
        EXPECT_TRUE(f.abas->isTabVisible(0));
        f.tnseriemod65->setValue(Money::fromText(QStringLiteral("5")));
        loja.roteiro.responde(true);
        f.bsalvaClick();
        EXPECT_EQ(loja.roteiro.textos().back(), "Gravação efetuada com sucesso");
    }
    Dataset q(&geral->pdv);
    q.open(QStringLiteral("select nseriemod65 from maquinas where nserie='9A3F01C2'"));
    EXPECT_EQ(q.field(0).asInteger(), 5); // the station's serial, trimmed
    inicio.duvelsat = true;
    Tfloja f;
    f.show();
    EXPECT_FALSE(f.abas->isTabVisible(0));
    EXPECT_EQ(f.abas->currentIndex(), 1);
    QTest::keyClick(&f, Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(f.isVisible());
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    fbalcora = nullptr;
}
