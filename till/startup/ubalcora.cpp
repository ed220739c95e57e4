#include "ubalcora.h"

#include "catalogue/uprodutos.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/filas.h"
#include "core/inifile.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/paths.h"
#include "core/sistema.h"
#include "core/ugeral.h"
#include "core/widgets/evfocuscolor.h"
#include "core/widgets/speedbutton.h"
#include "instanciaunica.h"
#include "payments/uthreads.h"
#include "saledialogs/ucproduto.h"
#include "ubalcora1.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

namespace {

const QString textoduascopias = QStringLiteral(
    "Caro usuário, não pode haver\r2 Cópias abertas deste programa balcora.exe do sistema Mórzan");

// The keys the form answers whatever field has the focus.
const QList<int> teclasdoformulario = {Qt::Key_Escape, Qt::Key_F2, Qt::Key_F5, Qt::Key_F12};

QLabel *rotulo(QWidget *pai, const QString &texto, int pixels, bool negrito, const QColor &cor)
{
    auto *l = new QLabel(texto, pai);
    l->setFont(fontetela(pixels, negrito));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
    return l;
}

QLineEdit *campo(QWidget *pai)
{
    auto *e = new QLineEdit(pai);
    e->setFont(fontetela(24, true));
    e->setMinimumHeight(46);
    return e;
}

// The edit keeps what is typed in upper case, as the login compares it.
void maiusculas(QLineEdit *e)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &texto) {
        const QString maior = texto.toUpper();
        if (maior == texto) return;
        const int cursor = e->cursorPosition();
        e->setText(maior);
        e->setCursorPosition(cursor);
    });
}

// Why the file cannot stand as a template, or nothing when it can: it must be readable and
// begin as a Firebird database does, with a header page (type 1) of a valid page size, of a
// Firebird on-disk structure. A damaged or foreign file copied as the database would make
// every start fail.
QString falhamodelo(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return "O modelo " + arquivo + " não pode ser lido: " + f.errorString();
    const QByteArray h = f.read(20);
    const auto u16 = [&h](int i) { return quint16(quint8(h[i]) | quint8(h[i + 1]) << 8); };
    const bool cabecalho = h.size() == 20 && h[0] == 1;
    const quint16 pagina = cabecalho ? u16(16) : 0;
    const quint16 ods = cabecalho ? u16(18) : 0;
    const bool tamanho = pagina >= 1024 && pagina <= 32768 && (pagina & (pagina - 1)) == 0;
    if (tamanho && (ods & 0x8000) && (ods & 0x7FFF) >= 10 && f.size() >= 4 * pagina) return {};
    return "O modelo " + arquivo + " não é um banco de dados";
}

// A missing database file starts as a copy of its template: the one in the installation
// folder when there is one, else the one shipped beside the program. The copy is made under
// another name and then renamed, so that a copy cut short never stands as the database, and
// the rename never replaces a file that appeared meanwhile. A database that cannot be made is
// logged and told with its cause (a template the till's user cannot read is the usual one):
// the login's own error only says the database is missing.
void copiamodelo(const QString &modelo, const QString &banco)
{
    if (existe(banco)) return;
    const QString destino = caminho(banco);
    const auto falha = [&](const QString &causa) {
        const QString texto =
            "Não consegui criar o banco de dados " + destino + " a partir do modelo " + modelo;
        gravalog(texto + ": " + causa);
        erro(texto + "\r\rCausa: " + causa);
    };
    const QString nainstalacao = caminho("\\duvela\\" + modelo);
    const QString doprograma = pastaexe() + modelo;
    QString origem;
    QStringList causas;
    for (const QString &candidato : {nainstalacao, doprograma}) {
        if (!QFileInfo::exists(candidato)) continue;
        const QString causa = falhamodelo(candidato);
        if (causa.isEmpty()) {
            origem = candidato;
            break;
        }
        causas << causa;
    }
    if (origem.isEmpty()) {
        if (causas.isEmpty()) causas << "Não achei " + nainstalacao + " nem " + doprograma;
        causas.removeDuplicates(); // a program started from the installation folder
        falha(causas.join(QStringLiteral("; ")));
        return;
    }
    if (!causas.isEmpty()) gravalog(causas.first() + "; uso o que acompanha o programa");
    const QString parcial = destino + QStringLiteral(".copia");
    QFile::remove(parcial);
    QFile copia(origem);
    if (!copia.copy(parcial)) {
        falha("A cópia de " + origem + " para " + parcial + " falhou: " + copia.errorString());
        QFile::remove(parcial);
        return;
    }
    QFile::setPermissions(parcial, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                       QFile::WriteGroup);
    QFile feita(parcial);
    if (feita.rename(destino)) return;
    const QString porque = feita.errorString();
    QFile::remove(parcial);
    // another start that made it meanwhile is no failure
    if (!QFileInfo::exists(destino))
        falha("Não consegui renomear " + parcial + " para " + destino + ": " + porque);
}

} // namespace

Tfbalcora *formularioinicial()
{
    return dynamic_cast<Tfbalcora *>(fbalcora);
}

Tfbalcora::Tfbalcora(QWidget *parent)
    : QWidget(parent)
    , sqldiversos(nullptr, "sqldiversos")
    , sqllojas(nullptr, "sqllojas")
    , sqlsincronia(nullptr, "sqlsincronia")
    , sqlpdv(nullptr, "sqlpdv")
    , sqlmaquinasservidor(nullptr, "sqlmaquinasservidor")
    , sqltrafego(nullptr, "sqltrafego")
{
    fbalcora = this;
    // "produtos" in a code field's lookup opens the product lookup.
    registraconsultaprodutos();
    // The lookup's and the variant picker's insert buttons open the product registration.
    registracadastroprodutos();
    montatela();
    FormCreate();
}

Tfbalcora::~Tfbalcora()
{
    paraenviador();
    if (fbalcora == this) fbalcora = nullptr;
}

void Tfbalcora::paraenviador()
{
    // The sender stops before its next posting and drops the call under way, so the program
    // ends within seconds even when the platform does not answer.
    if (!m_enviador) return;
    m_enviador->para();
    m_enviador->wait();
}

QString Tfbalcora::serialdisco() const
{
    return serialvolume(QStringLiteral("C"));
}

void Tfbalcora::corfoco(const QColor &cor)
{
    if (TEVFOCUS) TEVFOCUS->setCor(cor);
}

bool Tfbalcora::telavendaaberta() const
{
    return fbalcora1 != nullptr;
}

void Tfbalcora::montatela()
{
    setObjectName(QStringLiteral("fbalcora"));
    setWindowTitle(QStringLiteral("Frente de caixa - Mórzan"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(957, 710);
    pintafundo(this, cordesenho(15329769));

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    // title strip
    pnl_titulo = new QFrame(this);
    pintafundo(pnl_titulo, visual::azul);
    pnl_titulo->setFixedHeight(44);
    auto *linhatitulo = new QHBoxLayout(pnl_titulo);
    linhatitulo->setContentsMargins(12, 0, 4, 0);
    imagemtitulo = new QLabel(pnl_titulo);
    imagemtitulo->hide();
    titulo = rotulo(pnl_titulo, QStringLiteral("Frente de Caixa - NFC-e"), 18, true, Qt::white);
    bminimizar = new TSpeedButton(QStringLiteral("-"), pnl_titulo);
    btn_fechar = new TSpeedButton(QStringLiteral("X"), pnl_titulo);
    for (TSpeedButton *b : {bminimizar, btn_fechar}) {
        b->setFont(fontetela(20, true));
        b->setCorFonte(Qt::white);
        b->setFixedSize(44, 40);
    }
    linhatitulo->addWidget(imagemtitulo);
    linhatitulo->addWidget(titulo, 1);
    linhatitulo->addWidget(bminimizar);
    linhatitulo->addWidget(btn_fechar);
    raiz->addWidget(pnl_titulo);
    raiz->addStretch(1);

    // the login panel, centred over the body by the resize
    pnl_principal = new QFrame(this);
    pnl_principal->setObjectName(QStringLiteral("pnl_principal"));
    pintafundo(pnl_principal, Qt::white);
    pnl_principal->setFixedSize(470, 500);
    auto *corpo = new QVBoxLayout(pnl_principal);
    corpo->setContentsMargins(32, 18, 32, 18);
    corpo->setSpacing(6);
    cab1 = rotulo(pnl_principal, QStringLiteral("Mórzan"), 56, true, visual::azul);
    cab1->setAlignment(Qt::AlignCenter);
    propaganda = rotulo(pnl_principal, QStringLiteral("Sistema de Automação Comercial "), 17, false,
                        visual::cinza);
    propaganda->setAlignment(Qt::AlignCenter);
    labelversao = rotulo(pnl_principal, QStringLiteral("Versão"), 12, false, visual::cinza);
    labelversao->setAlignment(Qt::AlignCenter);
    corpo->addWidget(cab1);
    corpo->addWidget(propaganda);
    corpo->addWidget(labelversao);
    corpo->addSpacing(8);
    corpo->addWidget(rotulo(pnl_principal, QStringLiteral("Usuário"), 15, true, visual::azul));
    usuario = campo(pnl_principal);
    usuario->setObjectName(QStringLiteral("usuario"));
    usuario->setText(QStringLiteral("G"));
    maiusculas(usuario);
    corpo->addWidget(usuario);
    corpo->addWidget(rotulo(pnl_principal, QStringLiteral("Senha"), 15, true, visual::azul));
    senha = campo(pnl_principal);
    senha->setObjectName(QStringLiteral("senha"));
    senha->setEchoMode(QLineEdit::Password);
    senha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    senha->setMaxLength(20);
    senha->setText(QStringLiteral("S"));
    maiusculas(senha);
    corpo->addWidget(senha);
    corpo->addSpacing(6);

    auto *linhaentrar = new QHBoxLayout;
    linhaentrar->setSpacing(12);
    pnl_sai = painelbotao(pnl_principal, visual::cinza, bsai, QStringLiteral("Cancelar"));
    pnl_entrar = painelbotao(pnl_principal, visual::verde, bok, QStringLiteral("Entrar"));
    linhaentrar->addWidget(pnl_sai, 1);
    linhaentrar->addWidget(pnl_entrar, 1);
    corpo->addLayout(linhaentrar);

    painel = new QFrame(pnl_principal);
    auto *linhapainel = new QHBoxLayout(painel);
    linhapainel->setContentsMargins(0, 4, 0, 0);
    linhapainel->setSpacing(12);
    pnl_abre = painelbotao(painel, visual::azul, babre, QStringLiteral("<F5> Iniciar venda"));
    pnl_funcoes =
        painelbotao(painel, QColor(0xE3, 0x74, 0x00), bfuntef, QStringLiteral("<F2> - Funções "));
    linhapainel->addWidget(pnl_abre, 1);
    linhapainel->addWidget(pnl_funcoes, 1);
    painel->hide();
    corpo->addWidget(painel);
    pnl_desliga = painelbotao(pnl_principal, QColor(0xB0, 0x1C, 0x1C), bdesliga,
                              QStringLiteral("&Desligar micro"));
    pnl_desliga->hide();
    corpo->addWidget(pnl_desliga);
    corpo->addStretch(1);

    // contingency strip and status lines
    painelcontigencia = new QFrame(this);
    pintafundo(painelcontigencia, cordesenho(5482548));
    auto *linhacontigencia = new QHBoxLayout(painelcontigencia);
    linhacontigencia->setContentsMargins(8, 2, 8, 2);
    bcontigencia = new TSpeedButton(
        QStringLiteral("<F12> - Entrar em modo Contigência (Emissão de NFC-e Offline)"),
        painelcontigencia);
    bcontigencia->setObjectName(QStringLiteral("bcontigencia"));
    bcontigencia->setFont(fontetela(16, true));
    bcontigencia->setCorFonte(Qt::white);
    bcontigencia->setMinimumHeight(38);
    linhacontigencia->addWidget(bcontigencia);
    raiz->addWidget(painelcontigencia);

    auto *status = new QFrame(this);
    pintafundo(status, visual::azul);
    auto *linhastatus = new QHBoxLayout(status);
    linhastatus->setContentsMargins(8, 2, 8, 2);
    linhastatus->setSpacing(16);
    painelloja = rotulo(status, QString(), 13, true, Qt::white);
    lmaquina = rotulo(status, QString(), 13, true, Qt::white);
    barra = rotulo(status, QString(), 13, true, QColor(0xFF, 0xE0, 0x80));
    linhastatus->addWidget(painelloja);
    linhastatus->addWidget(lmaquina);
    linhastatus->addWidget(barra, 1);
    raiz->addWidget(status);
    barratrafego = new QLabel(this);
    barratrafego->setFont(fontetela(14, true));
    barratrafego->setAlignment(Qt::AlignCenter);
    barratrafego->setMinimumHeight(24);
    raiz->addWidget(barratrafego);

    memodiversos = new QPlainTextEdit(this);
    memodiversos->hide();
    TEVFOCUS = new TEvFocusColor(this);

    tempomeianoite = new QTimer(this);
    tempomeianoite->setInterval(60000);
    tempoverificacao = new QTimer(this);
    tempoverificacao->setInterval(2000);
    Timerpiscapisca = new QTimer(this);
    Timerpiscapisca->setInterval(500);
    tempopendplat = new QTimer(this);
    tempopendplat->setInterval(30000);

    connect(bok, &QPushButton::clicked, this, &Tfbalcora::bokClick);
    connect(bsai, &QPushButton::clicked, this, &Tfbalcora::bsaiClick);
    connect(btn_fechar, &QPushButton::clicked, this, &Tfbalcora::bsaiClick);
    connect(bminimizar, &QPushButton::clicked, this, &Tfbalcora::bminimizarClick);
    connect(babre, &QPushButton::clicked, this, &Tfbalcora::babreClick);
    connect(bfuntef, &QPushButton::clicked, this, &Tfbalcora::bfuntefClick);
    connect(bcontigencia, &QPushButton::clicked, this, &Tfbalcora::bcontigenciaClick);
    connect(bdesliga, &QPushButton::clicked, this, &Tfbalcora::bdesligaClick);
    connect(tempomeianoite, &QTimer::timeout, this, &Tfbalcora::tempomeianoiteTimer);
    connect(tempoverificacao, &QTimer::timeout, this, &Tfbalcora::tempoverificacaoTimer);
    connect(Timerpiscapisca, &QTimer::timeout, this, &Tfbalcora::TimerpiscapiscaTimer);
    connect(tempopendplat, &QTimer::timeout, this, &Tfbalcora::tempopendplatTimer);
    usuario->installEventFilter(this);
    senha->installEventFilter(this);
}

void Tfbalcora::FormCreate()
{
    configurabotoes(*this);
    if (const QScreen *tela = QGuiApplication::primaryScreen()) {
        const QRect r = tela->geometry();
        if (r.width() > 1024) {
            geralalturavideo = r.width();
            gerallarguravideo = r.height();
        }
    }
    arredondacantos(*this, 10);
    for (QWidget *w : std::initializer_list<QWidget *>{pnl_principal, bsai, pnl_sai, bok,
                                                       pnl_entrar, pnl_abre, pnl_funcoes})
        arredondacantos(*w, 6);
    // The till's formats are Brazil's, whatever the machine is set to.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_instancia = std::make_unique<InstanciaUnica>(nomeinstancia());
    if (!m_instancia->adquire()) {
        mensagem(QStringLiteral("Atenção"), textoduascopias, QStringLiteral("AVISO"));
        if (geralalturavideo > 0) mudaresolucao(geralalturavideo, gerallarguravideo);
        m_recusado = true;
        return;
    }
    abriuporta = false;
    QDir().mkpath(pastaduvela());
    copiamodelo(QStringLiteral("s.fdb"), QStringLiteral("\\duvela\\duvel.fdb"));
    copiamodelo(QStringLiteral("s4.fdb"), QStringLiteral("\\duvela\\trafego.fdb"));

    tempomeianoite->start();
    centralizaform(*this);
}

void Tfbalcora::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void Tfbalcora::FormShow()
{
    // The till takes the keyboard at start, also on a display without a window manager
    // to give it, unless another of its windows has it by then.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && !QApplication::activeWindow()) activateWindow();
    });
    if (usuario->isEnabled()) {
        usuario->setFocus();
        // The window takes the focus later, for a reason that selects nothing.
        usuario->selectAll();
    }
    if (duvelsat) {
        painelcontigencia->hide();
        const QString imagem = satceara ? QStringLiteral("C:\\duvela\\imagens\\mfesat.png")
                                        : QStringLiteral("C:\\duvela\\imagens\\satcfe.jpg");
        titulo->setText(satceara ? QStringLiteral("Frente de caixa MF-e SAT")
                                 : QStringLiteral("Frente de caixa CFe SAT"));
        const QPixmap figura(caminho(imagem));
        imagemtitulo->setVisible(!figura.isNull());
        if (!figura.isNull()) imagemtitulo->setPixmap(figura.scaledToHeight(36));
    }
    labelversao->setText(versaoexe());
    const QStringList cabecalho = lelinhas(QStringLiteral("\\duvela\\pdvcab.txt"), 2);
    if (!cabecalho.value(0).isEmpty()) cab1->setText(cabecalho.value(0).left(1));
    if (!cabecalho.value(1).isEmpty()) propaganda->setText("  " + cabecalho.value(1));
    if (duvelvorn) cab1->setText(QStringLiteral("Vorn"));
    TEVFOCUS->setCor(QApplication::palette().color(QPalette::ToolTipBase));
    try {
        verificatefdedicado();
    } catch (const std::exception &) {
        // the dedicated TEF's check never stops the start
    }
}

void Tfbalcora::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void Tfbalcora::FormActivate()
{
    mostracursor(true);
    pnl_principal->show();
}

void Tfbalcora::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    centralizapainel();
}

void Tfbalcora::centralizapainel()
{
    pnl_principal->show();
    pnl_principal->raise();
    pnl_principal->move(qRound(width() / 2.0 - pnl_principal->width() / 2.0),
                        qRound(height() / 2.0 - pnl_principal->height() / 2.0));
}

bool Tfbalcora::eventFilter(QObject *objeto, QEvent *evento)
{
    // The form sees the keys of its fields first.
    if (evento->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(evento);
        if (teclasdoformulario.contains(k->key()) && !k->isAutoRepeat()) {
            teclasolta(k);
            return true;
        }
    } else if (evento->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(evento);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && objeto == usuario) {
            if (!usuario->text().isEmpty()) senha->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (enter && objeto == senha) {
            if (!senha->text().isEmpty()) bokClick();
            return true;
        }
    } else if (evento->type() == QEvent::FocusIn) {
        // A field the till puts the focus in takes its text whole, as one entered by Tab does:
        // a user or a password typed there replaces the default one instead of following it.
        if (static_cast<QFocusEvent *>(evento)->reason() == Qt::OtherFocusReason &&
            (objeto == usuario || objeto == senha))
            static_cast<QLineEdit *>(objeto)->selectAll();
    } else if (evento->type() == QEvent::FocusOut) {
        // Only the focus moving to another control of this form counts as leaving the field:
        // a box or another window taking the focus does not.
        const auto razao = static_cast<QFocusEvent *>(evento)->reason();
        const bool deixou = razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason;
        if (deixou && objeto == usuario && isVisible() && !m_logando)
            QTimer::singleShot(0, senha, [this] {
                if (!m_logando && QApplication::focusWidget() != senha) senha->setFocus();
            });
        if (deixou && objeto == senha) bokClick();
    }
    return QWidget::eventFilter(objeto, evento);
}

void Tfbalcora::keyReleaseEvent(QKeyEvent *e)
{
    teclasolta(e);
}

void Tfbalcora::teclasolta(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        mensagemteclado(QStringLiteral("Confirma a saída do módulo PDV?"),
                        QStringLiteral("1-SIM 2-NÃO"));
        if (confirma(QStringLiteral("Confirma a Saída do módulo PDV ?"), 310)) bsaiClick();
        break;
    case Qt::Key_F12:
        if (logado && !duvelsat) bcontigencia->click();
        break;
    case Qt::Key_F5:
        if (!logado) break;
        if (!babre->isEnabled()) {
            erro(QStringLiteral("Entre com a senha"));
            usuario->setFocus();
            break;
        }
        babre->click();
        break;
    case Qt::Key_F2:
        if (!logado) break;
        bfuntef->click();
        usuario->setFocus();
        break;
    default:
        QWidget::keyReleaseEvent(e);
    }
}

void Tfbalcora::bsaiClick()
{
    FechaFormAtivo();
}

void Tfbalcora::bminimizarClick()
{
    showMinimized();
}

void Tfbalcora::FechaFormAtivo()
{
    fechaprograma();
}

void Tfbalcora::fechaprograma()
{
    m_encerrando = true;
    // A modal form open over this one returns from its loop first; the sale loop sees the
    // flag and stops instead of opening the next screen.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) d->done(QDialog::Rejected);
    close();
    m_fechado = true;
}

void Tfbalcora::closeEvent(QCloseEvent *e)
{
    if (geralalturavideo > 0) mudaresolucao(geralalturavideo, gerallarguravideo);
    hTaskBar = 0;
    mensagemteclado(QStringLiteral("Sistema fechado"), QString());
    for (QTimer *t : {tempomeianoite, tempoverificacao, Timerpiscapisca, tempopendplat})
        t->stop();
    paraenviador();
    m_encerrando = true;
    m_fechado = true;
    QWidget::closeEvent(e);
}
