/*
 * Checks the message box, the question form and the wait windows by sending them keys and reading
 * their widgets. Some tests show a form without its modal loop, through Caixa or directly, and
 * inspect it at leisure. Others call a function that blocks, such as confirma, aviso or pergunta,
 * and must arm quandoabrir beforehand so that something answers from inside the loop.
 * MensageiroRoteiro supplies scripted answers and records the messages and wait texts. The
 * pointers form_mensagens, aguarde and aguarde1 and the override cursor are shared by the whole
 * program, so the tests check or restore them.
 */
#include "entrada.h"
#include "form_mensagens.h"
#include "layout.h"
#include "mensagens.h"
#include "speedbutton.h"
#include "testsupport/instalacao.h"
#include "testsupport/prazoteste.h"
#include "testsupport/roteiro.h"
#include "testsupport/teclasnotempo.h"
#include "uaguarde.h"
#include "upergunta.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Expected colours of the confirm button: verde where it stands alone, azul where a second button
// shows beside it.
const QColor verde = cordesenho(5482548);
const QColor azul = cordesenho(16024898);

// Does something to the modal box as soon as it is up (the test itself waits in its loop).
void quandoabrir(std::function<void(QWidget *)> acao)
{
    // The function re-arms itself, so it needs a handle to itself, and the shared pointer keeps it
    // alive after quandoabrir has returned. Arm it before the blocking call: its timers fire once
    // that call runs an event loop. An action may capture the test's locals by reference, because
    // the test is still inside the call when it runs.
    auto tenta = std::make_shared<std::function<void()>>();
    *tenta = [acao, tenta] {
        // Returns without a new timer, so one arming serves one box. While no modal window is up
        // it tries again every 5 ms.
        if (QWidget *w = QApplication::activeModalWidget()) {
            acao(w);
            return;
        }
        QTimer::singleShot(5, *tenta);
    };
    QTimer::singleShot(0, *tenta);
}

void tecla(QWidget *w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(w, k, m);
}

// The first two fields are what the caller passes and the others are what the box must show for
// them.
struct Forma
{
    QString tipo, titulo;
    QString linhaTitulo; // what the title line shows
    bool doisBotoes;
    QString icone; // file name, empty for the built-in picture
};

// The box built and shown as mensagem() builds it, without its modal loop.
struct Caixa
{
    Tform_mensagens form;
    Caixa(const QString &tipo, const QString &titulo, const QString &texto = "Texto da mensagem")
    {
        const QString icone = Tform_mensagens::iconedotipo(tipo, titulo);
        form.sTitulo = titulo;
        form.sMensagem = texto;
        // An icon whose file is missing is left unset, and the form then falls back on its
        // built-in picture. That is why the test of the kinds first makes sure the files exist.
        if (!icone.isEmpty() && QFileInfo::exists(icone)) form.sIcone = icone;
        form.sTipo = tipo;
        // 310 is the starting height; a long text makes the form grow from it.
        form.resize(form.width(), 310);
        form.show();
    }
    QColor corConfirma() const
    {
        return form.pnl_botao_confirma->palette().color(QPalette::Window);
    }
};

} // namespace

TEST(Form_mensagens, EachKindShowsItsTitleButtonsColourAndIcon)
{
    // The icons the build draws sit in imagens/ beside the program.
    for (const char *f : {"aviso.png", "apaga.png", "baixar.png", "erro.png", "sucesso.png"})
        ASSERT_TRUE(QFile::exists(Tform_mensagens::pastaicones() + "/" + f)) << f;

    // The title line and the icon are chosen separately. For "confirma" the line is blank whatever
    // the title, yet the title still picks the icon: "Erro" gives erro.png and "confirma" gives
    // sucesso.png. A kind that is empty or unknown shows the title as passed, one button and the
    // built-in picture.
    const Forma formas[] = {
        {"AVISO", "qualquer", "Aviso      ", false, "aviso.png"},
        {"aviso", "qualquer", "Aviso      ", false, "aviso.png"},
        {" aviso", "qualquer", "Aviso      ", false, ""}, // layout trims, icon does not
        {"APAGA", "apaga", "Apagar", true, "apaga.png"},
        {"BAIXAR", "Baixando", "Baixando", false, "baixar.png"},
        {"ERRO", "Erro", "Erro", false, "erro.png"},
        {"SUCESSO", "Pronto", "Pronto", false, "sucesso.png"},
        {"confirma", "Erro", "", true, "erro.png"},
        {"confirma", "confirma", "", true, "sucesso.png"},
        {"", "aviso", "aviso", false, ""},
        {"OUTRO", "Título", "Título", false, ""},
    };
    for (const Forma &f : formas) {
        Caixa c(f.tipo, f.titulo);
        const std::string caso = "[" + f.tipo.toStdString() + "]";
        EXPECT_EQ(c.form.lbl_titulojanela->text(), "ATENÇÃO");
        EXPECT_EQ(c.form.lbl_titulo->text(), f.linhaTitulo) << caso;
        EXPECT_EQ(c.form.lbl_descricao->text(), "Texto da mensagem");
        EXPECT_EQ(c.form.pnl_botao_cancelar->isVisible(), f.doisBotoes) << caso;
        EXPECT_EQ(c.corConfirma(), f.doisBotoes ? azul : verde) << caso;
        EXPECT_EQ(c.form.btn_sim->text(), f.doisBotoes ? "1 - SIM (Enter)" : "OK (Enter)") << caso;
        EXPECT_EQ(c.form.btn_nao->text(), "2 - NÃO");
        // With no icon set, fileName() of the empty path is empty too, so one comparison serves
        // both the named and the built-in pictures.
        EXPECT_EQ(QFileInfo(c.form.sIcone).fileName(), f.icone) << caso;
        EXPECT_EQ(c.form.iconePadrao(), f.icone.isEmpty()) << caso;
        EXPECT_FALSE(c.form.img_icone->pixmap().isNull());
    }
}

TEST(Form_mensagens, KeysAnswerAndEscapeOrCloseDoNot)
{
    struct Caso
    {
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        bool fecha, sim;
    };
    // fecha and sim are kept apart because bRespostaMensagem is false both for a "no" and for a
    // box nobody answered. Key 2 gives {true, false} and Escape gives {false, false}.
    const Caso casos[] = {
        {Qt::Key_Return, {}, true, true},
        {Qt::Key_Enter, Qt::KeypadModifier, true, true},
        {Qt::Key_1, Qt::KeypadModifier, true, true},
        {Qt::Key_S, {}, true, true},
        {Qt::Key_S, Qt::ShiftModifier, true, true},
        {Qt::Key_2, Qt::KeypadModifier, true, false},
        {Qt::Key_N, {}, true, false},
        {Qt::Key_1, {}, false, false}, // the main keyboard's 1 does nothing
        {Qt::Key_2, {}, true, false},  // its 2, the button's "2 - NÃO", answers no
        {Qt::Key_Escape, {}, false, false},
    };
    for (const Caso &c : casos) {
        Caixa cx("CONFIRMA", "confirma");
        // The box has no modal loop here, so the key is handled before this call returns and the
        // state can be read at once.
        tecla(&cx.form, c.tecla, c.mod);
        EXPECT_EQ(!cx.form.isVisible(), c.fecha) << c.tecla;
        EXPECT_EQ(cx.form.bRespostaMensagem, c.sim) << c.tecla;
    }
    // N answers no also where only OK shows.
    Caixa aviso("ERRO", "Erro");
    tecla(&aviso.form, Qt::Key_N);
    EXPECT_FALSE(aviso.form.isVisible());
    EXPECT_FALSE(aviso.form.bRespostaMensagem);
    // Alt+F4 (the window's close) leaves the question on screen.
    Caixa fecha("CONFIRMA", "confirma");
    // close() returns false when the form refuses the close event.
    EXPECT_FALSE(fecha.form.close());
    EXPECT_TRUE(fecha.form.isVisible());
}

TEST(Form_mensagens, ALongMessageMakesTheBoxTaller)
{
    Caixa curta("ERRO", "Erro", "Produto não encontrado");
    EXPECT_EQ(curta.form.height(), 310);
    // 24 characters repeated 30 times make 720, enough to take the box from 310 to 440 pixels.
    Caixa longa("ERRO", "Erro", QString("Texto longo da mensagem ").repeated(30));
    EXPECT_EQ(longa.form.height(), 440);
}

TEST(Form_mensagens, EveryKindOfLineEndBreaksTheLine)
{
    // the TEF cancellation's text, built with CR as the managers write it, and with LF and CR LF
    for (const char *fim : {"\r", "\n", "\r\n"}) {
        // Names the failing line end in hexadecimal, since CR and LF would not be readable in the
        // output: CR LF shows as 0d0a.
        SCOPED_TRACE(QByteArray(fim).toHex().toStdString());
        const QString f = QLatin1String(fim);
        Caixa c("AVISO", "Aviso",
                "Vou cancelar a transação REDECARD" + f + "no valor de: 1.234,56" + f +
                    "Tentativa: 1");
        // CR LF must count as one break. Replacing CR and LF one after the other would give "\n\n"
        // and an empty line between the two parts.
        EXPECT_EQ(c.form.lbl_descricao->text(),
                  "Vou cancelar a transação REDECARD\nno valor de: 1.234,56\nTentativa: 1");
    }
}

TEST(Mensagem, ConfirmaAnswersFromTheKeyboard)
{
    struct Caso
    {
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        bool sim;
    };
    const Caso casos[] = {{Qt::Key_Return, {}, true},
                          {Qt::Key_1, Qt::KeypadModifier, true},
                          {Qt::Key_S, {}, true},
                          {Qt::Key_2, Qt::KeypadModifier, false},
                          {Qt::Key_N, {}, false}};
    for (const Caso &c : casos) {
        QString titulo;
        // Armed before confirma(), which does not return until the box is answered. The title is
        // copied here because the form is gone by the time the call comes back.
        quandoabrir([&](QWidget *w) {
            titulo = static_cast<Tform_mensagens *>(w)->lbl_titulo->text();
            tecla(w, c.tecla, c.mod);
        });
        EXPECT_EQ(confirma("Confirma a gravação desse registro ? "), c.sim) << c.tecla;
        EXPECT_EQ(titulo, "");
        // The shared pointer must be null again after each answer, so nothing can reach the closed
        // box and the next round starts without one.
        EXPECT_EQ(form_mensagens, nullptr);
    }
}

// A code scanned while a box waits answers nothing, whatever its digits (a "2" is no): the box
// stays and says the code was not taken, until the operator's own key answers it.
TEST(Form_mensagens, ACodeScannedOverTheBoxAnswersNothing)
{
    // Called before the keys are sent, as the holding back of keys checked through estadoteclas()
    // is what this test depends on.
    vigiaentrada();
    const struct
    {
        const char *tipo, *codigo;
        Qt::Key operador;
        bool sim;
    } casos[] = {{"CONFIRMA", "7890000010047", Qt::Key_Return, true},
                 {"CONFIRMA", "7892000000012", Qt::Key_2, false},
                 {"ERRO", "7890000010016", Qt::Key_Return, true}};
    // Time stamp given to the simulated keys. The digits of a code come 4 apart and the operator's
    // key 1500 after the start of the code, which is how a scan and a person are told apart here.
    // Each round starts 10000 later, so its first digit cannot pass for a continuation of the
    // round before.
    quint32 tempo = 300000;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.codigo);
        Caixa caixa(c.tipo, "Erro", "Tempo esgotado! Deseja entrar em modo contigência? ");
        leituranotempo(&caixa.form, QString::fromLatin1(c.codigo), tempo, 4);
        // Keys are held for a moment before they are judged. Waiting until none is pending keeps
        // the checks below from passing just because the code has not been dealt with yet.
        ASSERT_TRUE(QTest::qWaitFor([] { return estadoteclas().esperando == 0; }));
        EXPECT_TRUE(caixa.form.isVisible());
        // Zero is the result of a dialog nobody has finished, so the digits left no answer behind.
        EXPECT_EQ(caixa.form.result(), 0);
        EXPECT_TRUE(caixa.form.lbl_naoregistrado->isVisible());
        EXPECT_EQ(caixa.form.lbl_naoregistrado->text(),
                  "Código " + QString::fromLatin1(c.codigo) +
                      " lido e não registrado: responda a esta mensagem pelo teclado e leia o "
                      "código de novo.");
        teclanotempo(&caixa.form, c.operador, tempo + 1500);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !caixa.form.isVisible(); }));
        EXPECT_EQ(caixa.form.bRespostaMensagem, c.sim);
        tempo += 10000;
    }
}

// The question form takes no code either, letters included: its S answers once the operator
// types it.
TEST(Pergunta, ACodeScannedOverTheQuestionAnswersNothing)
{
    vigiaentrada();
    Tpergunta f;
    f.show();
    quint32 tempo = 400000;
    // S alone would answer yes and N no, so the box staying open shows that the four keys were
    // taken together as a code. Return ends it and is not part of it, hence "s1n" in the notice.
    // The keys go at 400000, 400004, 400008 and 400012, and the operator's S at 402016.
    for (const Qt::Key k : {Qt::Key_S, Qt::Key_1, Qt::Key_N, Qt::Key_Return}) {
        teclanotempo(&f, k, tempo);
        tempo += 4;
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return estadoteclas().esperando == 0; }));
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.naoregistrado->isVisible());
    EXPECT_TRUE(f.naoregistrado->text().startsWith("Código s1n lido e não registrado"))
        << f.naoregistrado->text().toStdString();
    teclanotempo(&f, Qt::Key_S, tempo + 2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }));
    // 1 is QDialog::Accepted, the "yes" of this form.
    EXPECT_EQ(f.result(), 1);
}

TEST(Mensagem, NoticesAnswerFalseAndShowTheirBox)
{
    // aviso: title "aviso", the built-in picture, one OK; mensagem of kind AVISO is false
    // even after Enter.
    Tform_mensagens *visto = nullptr;
    // Both flags start at the opposite of what is expected, so the test fails if the callback
    // never ran.
    bool padrao = false, doisbotoes = true;
    QString titulo;
    quandoabrir([&](QWidget *w) {
        visto = static_cast<Tform_mensagens *>(w);
        padrao = visto->iconePadrao();
        doisbotoes = visto->pnl_botao_cancelar->isVisible();
        titulo = visto->lbl_titulo->text();
        tecla(w, Qt::Key_Return);
    });
    aviso("Informe o vendedor");
    // The pointer is compared with null and not followed: the box may be gone once aviso() has
    // returned, so everything needed from it was copied in the callback.
    ASSERT_NE(visto, nullptr);
    EXPECT_TRUE(padrao);
    EXPECT_FALSE(doisbotoes);
    EXPECT_EQ(titulo, "aviso");

    quandoabrir([](QWidget *w) { tecla(w, Qt::Key_Return); });
    // The same Enter gives false for AVISO and true for SUCESSO further down, so the result
    // depends on the kind and not on the key alone. Callers cannot read false from a notice as a
    // refusal.
    EXPECT_FALSE(mensagem("Aviso", "Gravado", "AVISO"));
    quandoabrir([](QWidget *w) { tecla(w, Qt::Key_Return); });
    EXPECT_TRUE(mensagem("Pronto", "Gravado", "SUCESSO"));
    quandoabrir([&](QWidget *w) {
        titulo = static_cast<Tform_mensagens *>(w)->lbl_titulo->text();
        tecla(w, Qt::Key_1, Qt::KeypadModifier);
    });
    EXPECT_TRUE(confirmaapaga("Confirma a Exclusão deste registro ? "));
    EXPECT_EQ(titulo, "Apagar");
}

TEST(Pergunta, KindsThroughTheScriptedAnswerer)
{
    MensageiroRoteiro roteiro;
    // Starts with a value no kind produces, so the first comparison proves that pergunta() wrote
    // the answer.
    QString resposta = "x";
    roteiro.responde(true);
    pergunta("", "Deseja continuar?", 1, resposta);
    EXPECT_EQ(resposta, "SIM");
    roteiro.responde(false);
    pergunta("", "Deseja continuar?", 1, resposta);
    EXPECT_EQ(resposta, "NAO");
    // Kind 2 is a notice: it takes no scripted answer and empties resposta, which still held "NAO"
    // from the question before.
    pergunta("", "Achei mais de um usuário com a mesma senha, vou adotar o 1º registro", 2,
             resposta);
    EXPECT_EQ(resposta, "");
    roteiro.responde(false);
    pergunta("Título", "Imprime o comprovante?", 0, resposta);
    EXPECT_EQ(resposta, "NAO");
    // The self-answering cycle needs no scripted answer.
    pergunta("", "", 3, resposta, 1);
    EXPECT_EQ(resposta, "SIM");

    // One record per call, in call order: kinds 1, 1, 2, 0 and 3. The indexes below rely on that,
    // and on the self-answering question being recorded although nobody answers it.
    ASSERT_EQ(roteiro.mensagens().size(), 5u);
    EXPECT_EQ(roteiro.mensagens()[0].tipo, "confirma");
    EXPECT_EQ(roteiro.mensagens()[2].tipo, "");
    EXPECT_EQ(roteiro.mensagens()[2].titulo, "aviso");
    EXPECT_EQ(roteiro.mensagens()[3].tipo, "PERGUNTA");
    EXPECT_EQ(roteiro.mensagens()[3].titulo, "Título");
    EXPECT_TRUE(roteiro.mensagens()[4].seresponde());
}

TEST(Pergunta, TheQuestionFormAnswersOnKeysPressedWhileItShows)
{
    struct Caso
    {
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        QString resposta;
    };
    // Pairs of keys for each answer; the digits count on the numeric keypad alone, unlike in the
    // message box, where the main keyboard's 2 answers no.
    const Caso casos[] = {{Qt::Key_S, {}, "SIM"},
                          {Qt::Key_1, Qt::KeypadModifier, "SIM"},
                          {Qt::Key_N, {}, "NAO"},
                          {Qt::Key_2, Qt::KeypadModifier, "NAO"}};
    for (const Caso &c : casos) {
        bool ignorouSoltura = false, ignorouOutras = false;
        QString titulo;
        quandoabrir([&](QWidget *w) {
            titulo = static_cast<Tpergunta *>(w)->titulo->text();
            // A release without its press (a key held from the screen before) is ignored.
            QTest::keyRelease(w, c.tecla, c.mod);
            // Visibility is noted after each group of keys that should do nothing, so a failure
            // tells which group closed the form. The key that really answers comes last, because
            // it ends the loop.
            ignorouSoltura = w->isVisible();
            // Enter and the main keyboard's digits answer nothing here.
            QTest::keyClick(w, Qt::Key_Return);
            QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
            QTest::keyClick(w, Qt::Key_1);
            QTest::keyClick(w, Qt::Key_2);
            ignorouOutras = w->isVisible();
            QTest::keyClick(w, c.tecla, c.mod);
        });
        QString resposta;
        pergunta("Impressão", "Imprime o comprovante?", 0, resposta);
        EXPECT_EQ(resposta, c.resposta);
        EXPECT_TRUE(ignorouSoltura);
        EXPECT_TRUE(ignorouOutras);
        // The form shows its own heading: the title "Impressão" passed above does not appear in
        // it.
        EXPECT_EQ(titulo, "Responda:");
    }
    EXPECT_EQ(Tpergunta::instancia(), nullptr);
}

TEST(Pergunta, HeightFollowsTheTextAndTheSelfAnsweringStrip)
{
    // The two lengths on either side of the limit: 49 characters keep the form at 180 pixels and
    // 50 take it to 416.
    for (int tamanho : {49, 50}) {
        int altura = 0;
        quandoabrir([&](QWidget *w) {
            altura = w->height();
            QTest::keyClick(w, Qt::Key_N);
        });
        QString resposta;
        pergunta("", QString(tamanho, 'x'), 0, resposta);
        EXPECT_EQ(altura, tamanho < 50 ? 180 : 416) << tamanho;
    }
    // Kind 3 with the timer: "SIM" at the first tick, shown as a 10-pixel strip.
    QString resposta;
    // No key is armed for this call, so the timer has to end it. The elapsed time shows that it
    // did so at an early tick.
    QElapsedTimer relogio;
    relogio.start();
    pergunta("", "", 3, resposta, 1);
    EXPECT_EQ(resposta, "SIM");
    EXPECT_LT(relogio.elapsed(), comfolga(1000));
}

TEST(Pergunta, TimerTickAsksAgain)
{
    Tpergunta f;
    f.show();
    // Started so that the inactive timer below proves the handler stopped it. The handler is then
    // called directly, which spares the wait for a real tick.
    f.Timer1->start();
    f.Timer1Timer();
    // 999 differs from the dialog's usual 0 and 1, so the caller can tell a tick from an answer
    // and show the question again.
    EXPECT_EQ(f.result(), 999);
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_FALSE(f.isVisible());
}

TEST(Aguarde, WaitWindowsShowAndReportTheirTexts)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    // The constructor shows the window by itself, with its default text. The pointer is a guarded
    // one that becomes null when the window is destroyed, as isNull() checks further down.
    aguarde = new Taguarde;
    EXPECT_TRUE(aguarde->isVisible());
    EXPECT_EQ(aguarde->label1->text(), "Aguarde Processamento");
    // No picture in the installation folder: the window's own hourglass.
    EXPECT_FALSE(aguarde->foto->pixmap().isNull());
    aguarde->setTexto("Gravando a venda");
    aguarde->setTexto2("item 3");
    aguarde->setProgresso(3, 10);
    EXPECT_EQ(aguarde->barra->value(), 3);
    aguarde->close();
    // close() leaves the deletion to a posted event. No event loop runs in this test, so the event
    // has to be delivered by hand before the pointer can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(aguarde.isNull());
    // The second text is reported joined to the first by " - ", the progress adds no entry, and
    // closing reports an empty text.
    EXPECT_EQ(roteiro.aguardes(), (std::vector<QString>{"Aguarde Processamento", "Gravando a venda",
                                                        "Gravando a venda - item 3", ""}));

    // The picture of the installation folder, when the store has one.
    QDir(inst.pasta()).mkpath("imagens");
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(inst.arquivo("imagens/g2.png"));
    aguarde1 = new Taguarde1;
    const QImage foto = aguarde1->foto->pixmap().toImage();
    // The middle pixel is compared because it stays red whatever size the picture is scaled to.
    EXPECT_EQ(foto.pixelColor(foto.width() / 2, foto.height() / 2), QColor(Qt::red));
    aguarde1->setProgresso(50);
    EXPECT_EQ(aguarde1->barra->text(), "50%");
    delete aguarde1;
    EXPECT_TRUE(aguarde1.isNull());
}

TEST(Aguarde, ExecutacomaguardeShowsTheBoxWhileTheActionRuns)
{
    MensageiroRoteiro roteiro;
    struct Caso
    {
        int progresso;
        bool barra;
    };
    // Values on both sides of each limit: 0 and 100 are progress and show a bar, while -1 and 101
    // mean a box without one.
    for (const Caso c : {Caso{-1, false}, Caso{0, true}, Caso{100, true}, Caso{101, false}}) {
        bool visivel = false, barra = false;
        executacomaguarde("Atualizando", "Aguarde...", c.progresso, [&] {
            // The box belongs to executacomaguarde and is not handed to the action, so it is
            // looked for among the visible top-level dialogs while the action runs.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<QDialog *>(w);
                if (!d || !d->isVisible()) continue;
                visivel = true;
                barra = d->findChild<QProgressBar *>() != nullptr;
            }
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        });
        EXPECT_TRUE(visivel);
        EXPECT_EQ(barra, c.barra) << c.progresso;
    }
    // The box goes and the pointer comes back also when the action fails; the failure goes on.
    EXPECT_THROW(executacomaguarde("Atualizando", "", -1, [] { throw std::runtime_error("x"); }),
                 std::runtime_error);
    // Override cursors form a stack, so null here means that each call so far took back what it
    // had set, the one that threw included.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QDialog *>(w) && w->isVisible());
    // An empty function is accepted as an action that does nothing.
    executacomaguarde("Sem ação", "", -1, {});
    ASSERT_GE(roteiro.aguardes().size(), 2u);
    // The text is what gets reported, not the title "Atualizando".
    EXPECT_EQ(roteiro.aguardes().front(), "Aguarde...");

    // mostraaguarde shows and reports nothing.
    const size_t antes = roteiro.aguardes().size();
    mostraaguarde("Título", "Texto", 50);
    EXPECT_EQ(roteiro.aguardes().size(), antes);
}

TEST(Aguarde, NoWaitWindowCoversABoxThatWaitsForTheOperator)
{
    // the three kinds of wait window up at once, the box asked from inside the busy block
    aguarde = new Taguarde;
    aguarde1 = new Taguarde1;
    executacomaguarde("Atualizando", "Aguarde...", 10, [] {
        // Guarded pointers, so a window destroyed while the box is up would fail the check at the
        // end instead of being read after its deletion.
        std::vector<QPointer<QWidget>> janelas;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) janelas.emplace_back(w);
        ASSERT_EQ(janelas.size(), 3u);
        std::vector<QString> porcima;
        // Runs while the box is waiting and lists by name the windows still visible at that
        // moment. The list is judged after aviso() has returned.
        quandoabrir([&](QWidget *caixa) {
            for (const QPointer<QWidget> &w : janelas)
                if (w && w->isVisible()) porcima.push_back(w->objectName());
            tecla(caixa, Qt::Key_Return);
        });
        aviso("O comando DELETE,DROP,CREATE e ALTER não são permitidos no duvel.sql");
        // The message part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(porcima.empty()) << qPrintable(porcima.front());
        // and back once the operator has answered
        for (const QPointer<QWidget> &w : janelas)
            EXPECT_TRUE(w && w->isVisible());
    });
    // These two have no owner that removes them, and left visible they would be found by a later
    // test that looks through the top-level windows.
    delete aguarde;
    delete aguarde1;
}
