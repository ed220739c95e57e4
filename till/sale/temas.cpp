// The look of the sale screen: its colour themes, its fitting to the screen, the rounded
// corners of its panels and the photo panel.
#include "ubalcora1.h"

#include "core/dispositivos.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/ugeral.h"
#include "core/widgets/evfocuscolor.h"
#include "core/widgets/evgradient.h"
#include "core/widgets/evlabel3d.h"
#include "core/widgets/evnumedit.h"
#include "fotoproduto.h"
#include "gradecupom.h"
#include "ubalcora.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <optional>

namespace {

using Cor = std::optional<QColor>;
// The two ends of a gradient, in the order setCores takes them. Equal ends give a plain colour, as
// the topo of PADRAO does with 0x000082 twice.
struct Gradiente
{
    QColor inicio, fim;
};

// The desktop colours the themes were drawn with, as the usual desktop shows them.
const QColor menu(0xF0, 0xF0, 0xF0);
const QColor luz3d(0xE3, 0xE3, 0xE3);
const QColor textocinza(0x6D, 0x6D, 0x6D);
const QColor legendainativa(0xD7, 0xE4, 0xF2);
const QColor destaque(0x00, 0x66, 0xCC);
const QColor barrarolagem(0xC8, 0xC8, 0xC8);

// Splits 0xRRGGBB into its three channels and gives an opaque colour: 0x0080C0 becomes red 0,
// green 128, blue 192. Bits above the 24th are masked away, so an alpha byte put there has no
// effect; a see-through colour needs transparente instead.
QColor rgb(unsigned v)
{
    return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// One theme; an empty optional leaves that element as it was.
struct Tema
{
    // Compared with corpadrao after that one is trimmed and put in capitals, so a name written
    // here in small letters would never match. combocores spells the same names and has to change
    // along with them.
    const char *nome;
    // rodape is the text colour of the two footer labels; the footer's background takes pgeral.
    QColor form, pgeral, rodape;
    Gradiente paineltopo, topo;
    // topo fills pdescricao but for a margin of 2 pixels, so this colour shows as a thin rim
    // around the gradient.
    Cor pdescricao;
    // mensagens and legendas are text colours, caixas a background. legendas also colours the
    // labels of the top bar, not just the captions of the value boxes.
    QColor mensagens, caixas, legendas;
    Gradiente pvolume, valores;
    Cor sombra;
    // campo may be transparente, which mudancadecor tests for when it colours the code field.
    // campofonte is the text colour of the four entry fields, tquantidade included.
    QColor campo, campofonte;
    // Background of the payment field; when empty, that field takes campo like the price field.
    Cor campopagamento;
    // foco goes to the start form's TEVFOCUS, and also stands in for the code field's background
    // when campo is transparent.
    QColor foco, cupom, cupomfonte;
    Cor pnl_cupom;
    // True draws a one-pixel box around four of the panels and around the coupon grid.
    bool plano;
};

// Has to stay above temas, as do the desktop colours: objects of one source file are initialised
// in the order they are defined, and the table copies these values. It compares equal to fully
// transparent black only, since QColor compares alpha too; TURQUESA's opaque black foco is a
// different colour.
const QColor transparente = Qt::transparent;
// Looked up by name, so the order of the rows is free. Within a row the designated initialisers
// must follow the order of Tema's fields, or the table does not compile. A new theme needs a row
// here and its name in combocores.
const Tema temas[] = {
    {.nome = "PADRAO",
     .form = rgb(0x0080C0),
     .pgeral = rgb(0x0080C0),
     .rodape = rgb(0xFFFFFF),
     .paineltopo = {rgb(0xBFFFFF), rgb(0x0080FF)},
     .topo = {rgb(0x000082), rgb(0x000082)},
     .pdescricao = {},
     .mensagens = rgb(0xFFFFFF),
     .caixas = rgb(0x51A8FF),
     .legendas = rgb(0x000000),
     .pvolume = {rgb(0x0000FF), rgb(0x000082)},
     .valores = {rgb(0x0000FF), rgb(0x000082)},
     .sombra = rgb(0x000000),
     .campo = rgb(0x0000FF),
     .campofonte = rgb(0xFFFFFF),
     .campopagamento = {},
     .foco = rgb(0x0000FF),
     .cupom = rgb(0xFFFFDF),
     .cupomfonte = rgb(0x808080),
     .pnl_cupom = rgb(0xFFFFFF),
     .plano = true},
    {.nome = "AZUL",
     .form = rgb(0xFFFFFF),
     .pgeral = rgb(0xFFFFFF),
     .rodape = rgb(0x808080),
     .paineltopo = {rgb(0xBFFFFF), rgb(0x0080FF)},
     .topo = {rgb(0x0000FF), rgb(0x000082)},
     .pdescricao = rgb(0x0000DF),
     .mensagens = rgb(0xFFFFFF),
     .caixas = rgb(0x51A8FF),
     .legendas = rgb(0x000000),
     .pvolume = {rgb(0x0000FF), rgb(0x000082)},
     .valores = {rgb(0x0000FF), rgb(0x000082)},
     .sombra = rgb(0x000000),
     .campo = rgb(0x0000FF),
     .campofonte = rgb(0xFFFFFF),
     .campopagamento = {},
     .foco = rgb(0x0000FF),
     .cupom = rgb(0x000082),
     .cupomfonte = rgb(0xFFFFFF),
     .pnl_cupom = {},
     .plano = false},
    {.nome = "TURQUESA",
     .form = rgb(0x000000),
     .pgeral = rgb(0xFFFFFF),
     .rodape = rgb(0x808080),
     .paineltopo = {rgb(0x00CACA), rgb(0x00CACA)},
     .topo = {rgb(0x00CACA), rgb(0x00CACA)},
     .pdescricao = rgb(0x0000DF),
     .mensagens = rgb(0xFFFFFF),
     .caixas = rgb(0x00CACA),
     .legendas = rgb(0x000000),
     .pvolume = {rgb(0x000000), rgb(0x00CACA)},
     .valores = {rgb(0x000000), rgb(0x00CACA)},
     .sombra = rgb(0x000000),
     .campo = transparente,
     .campofonte = rgb(0xFFFFFF),
     .campopagamento = rgb(0x00CACA),
     .foco = rgb(0x000000),
     .cupom = rgb(0xFFFFF0),
     .cupomfonte = rgb(0x808080),
     .pnl_cupom = rgb(0x00CACA),
     .plano = false},
    {.nome = "CINZA",
     .form = menu,
     .pgeral = menu,
     .rodape = rgb(0x808080),
     .paineltopo = {luz3d, textocinza},
     .topo = {luz3d, luz3d},
     .pdescricao = luz3d,
     .mensagens = textocinza,
     .caixas = luz3d,
     .legendas = textocinza,
     .pvolume = {barrarolagem, textocinza},
     .valores = {rgb(0xC0C0C0), textocinza},
     .sombra = {},
     .campo = barrarolagem,
     .campofonte = rgb(0xFFFFFF),
     .campopagamento = {},
     .foco = barrarolagem,
     .cupom = rgb(0xFFFFFF),
     .cupomfonte = textocinza,
     .pnl_cupom = {},
     .plano = false},
    {.nome = "AZUL CLARO",
     .form = rgb(0xA6CAF0),
     .pgeral = rgb(0xA6CAF0),
     .rodape = rgb(0x808080),
     .paineltopo = {legendainativa, rgb(0x0080FF)},
     .topo = {legendainativa, legendainativa},
     .pdescricao = legendainativa,
     .mensagens = textocinza,
     .caixas = legendainativa,
     .legendas = textocinza,
     .pvolume = {rgb(0xA6CAF0), destaque},
     .valores = {rgb(0xA6CAF0), destaque},
     .sombra = rgb(0xA6CAF0),
     .campo = rgb(0xA6CAF0),
     .campofonte = rgb(0xFFFFFF),
     .campopagamento = {},
     .foco = rgb(0xA6CAF0),
     .cupom = rgb(0xFFFFFF),
     .cupomfonte = textocinza,
     .pnl_cupom = {},
     .plano = false},
    {.nome = "VERDE",
     .form = rgb(0xA4FFD1),
     .pgeral = rgb(0xA4FFD1),
     .rodape = rgb(0x808080),
     .paineltopo = {rgb(0x008080), rgb(0x00AAAA)},
     .topo = {rgb(0x008080), rgb(0x008080)},
     .pdescricao = rgb(0x008080),
     .mensagens = rgb(0xFFFFFF),
     .caixas = rgb(0x008080),
     .legendas = rgb(0xFFFFFF),
     .pvolume = {rgb(0x006231), rgb(0x295454)},
     .valores = {rgb(0x006231), rgb(0x295454)},
     .sombra = rgb(0x008000),
     .campo = rgb(0x006231),
     .campofonte = rgb(0xFFFFFF),
     .campopagamento = {},
     .foco = rgb(0x006231),
     .cupom = rgb(0xFFFFFF),
     .cupomfonte = textocinza,
     .pnl_cupom = {},
     .plano = false},
    {.nome = "VERDE/AMARELO",
     .form = rgb(0xA4FFD1),
     .pgeral = rgb(0xA4FFD1),
     .rodape = rgb(0x808080),
     .paineltopo = {rgb(0x008080), rgb(0x00AAAA)},
     .topo = {rgb(0x008080), rgb(0x008080)},
     .pdescricao = rgb(0x008080),
     .mensagens = rgb(0xFFFFFF),
     .caixas = rgb(0xFFC68C),
     .legendas = rgb(0xFFFFFF),
     .pvolume = {rgb(0xFF972F), rgb(0xEA7500)},
     .valores = {rgb(0xFF972F), rgb(0xEA7500)},
     .sombra = rgb(0x008000),
     .campo = rgb(0xFF972F),
     .campofonte = rgb(0xFFFFFF),
     .campopagamento = {},
     .foco = rgb(0xFF972F),
     .cupom = rgb(0xFFFFFF),
     .cupomfonte = textocinza,
     .pnl_cupom = {},
     .plano = false},
    {.nome = "BANDEIRA",
     .form = rgb(0xFFFF00),
     .pgeral = rgb(0xFFFF00),
     .rodape = rgb(0x808080),
     .paineltopo = {rgb(0x008080), rgb(0x00AAAA)},
     .topo = {rgb(0x008080), rgb(0x008080)},
     .pdescricao = rgb(0x008080),
     .mensagens = rgb(0xFFFFFF),
     .caixas = rgb(0x51A8FF),
     .legendas = rgb(0xFFFFFF),
     .pvolume = {rgb(0x0000FF), rgb(0x000082)},
     .valores = {rgb(0x0000FF), rgb(0x000082)},
     .sombra = rgb(0x008000),
     .campo = rgb(0x0000FF),
     .campofonte = rgb(0xFFFFFF),
     .campopagamento = {},
     .foco = rgb(0x0000FF),
     .cupom = rgb(0xFFFFFF),
     .cupomfonte = textocinza,
     .pnl_cupom = {},
     .plano = false},
    {.nome = "LARANJA",
     .form = rgb(0xFFF0E1),
     .pgeral = rgb(0xFFF0E1),
     .rodape = rgb(0x808080),
     .paineltopo = {rgb(0xFFC68C), rgb(0xFFB56A)},
     .topo = {rgb(0xFFC68C), rgb(0xFFC68C)},
     .pdescricao = rgb(0xFFC68C),
     .mensagens = rgb(0xFFFFFF),
     .caixas = rgb(0xFFC68C),
     .legendas = rgb(0xFFFFFF),
     .pvolume = {rgb(0xFF972F), rgb(0xEA7500)},
     .valores = {rgb(0xFF972F), rgb(0xEA7500)},
     .sombra = rgb(0xEA7500),
     .campo = rgb(0xFF972F),
     .campofonte = rgb(0xFFFFFF),
     .campopagamento = {},
     .foco = rgb(0xFF972F),
     .cupom = rgb(0xFFFFFF),
     .cupomfonte = textocinza,
     .pnl_cupom = {},
     .plano = false},
    {.nome = "AZUL/LARANJA",
     .form = rgb(0xFFF0E1),
     .pgeral = rgb(0xFFF0E1),
     .rodape = rgb(0x808080),
     .paineltopo = {rgb(0xBFFFFF), rgb(0x0080FF)},
     .topo = {rgb(0x0000FF), rgb(0x000082)},
     .pdescricao = rgb(0x0000DF),
     .mensagens = rgb(0xFFFFFF),
     .caixas = rgb(0xFFC68C),
     .legendas = rgb(0xFFFFFF),
     .pvolume = {rgb(0xFF972F), rgb(0xEA7500)},
     .valores = {rgb(0xFF972F), rgb(0xEA7500)},
     .sombra = rgb(0xEA7500),
     .campo = rgb(0xFF972F),
     .campofonte = rgb(0xFFFFFF),
     .campopagamento = {},
     .foco = rgb(0xFF972F),
     .cupom = rgb(0xFFFFFF),
     .cupomfonte = textocinza,
     .pnl_cupom = {},
     .plano = false},
};

// Changes only the Window role in a copy of the widget's palette, so colours set earlier for other
// roles remain.
void fundo(QWidget *w, const QColor &cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, cor);
    w->setPalette(p);
    // Without this a plain child widget does not paint its Window colour, and its parent's
    // background shows through.
    w->setAutoFillBackground(true);
}

// Sets two roles because widgets differ: a label draws with WindowText, entry fields and lists
// with Text.
void cortexto(QWidget *w, const QColor &cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, cor);
    p.setColor(QPalette::Text, cor);
    w->setPalette(p);
}

// A line edit paints its background from Base, not Window, so fundo would not colour it.
void campo(QLineEdit *e, const QColor &cor, const QColor &texto)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Base, cor);
    p.setColor(QPalette::Text, texto);
    e->setPalette(p);
}

// The line width counts only for the box; with NoFrame nothing is drawn and the frame takes no
// room.
void borda(QFrame *f, bool plana)
{
    f->setFrameShape(plana ? QFrame::Box : QFrame::NoFrame);
    f->setLineWidth(1);
}

} // namespace

// Applies the theme named in corpadrao to widgets that already exist, so it must run after
// montatela. It can be called again at any time: FormShow does so at the start, and abrircpf after
// the buyer's dialog. It sets colours and frames only; sizes and fonts belong to AjustaForm and
// ajustagrade.
void Tfbalcora1::mudancadecor()
{
    // The boxes of a flat theme are taken off first, since a theme with plano false does not touch
    // these frames again further down.
    for (QFrame *f : {topogeral, pdescricao, pnl_esquerdo, pnl_cupom})
        borda(f, false);
    const QString nome = corpadrao.trimmed().toUpper();
    const Tema *t = nullptr;
    for (const Tema &candidato : temas)
        if (nome == QLatin1String(candidato.nome)) t = &candidato;
    // A name that is not in the table keeps the present colours; only the panel boxes cleared
    // above are gone.
    if (!t) return;

    fundo(this, t->form);
    fundo(pgeral, t->pgeral);
    for (QLabel *l : {labelrodape1, labelrodape2})
        cortexto(l, t->rodape);
    fundo(pnl_rodape, t->pgeral);
    paineltopo->setCores(t->paineltopo.inicio, t->paineltopo.fim);
    topo->setCores(t->topo.inicio, t->topo.fim);
    if (t->pdescricao) fundo(pdescricao, *t->pdescricao);
    for (QLabel *l : {mensagem, mensagem1, MENSAGEM2, mensagem3})
        cortexto(l, t->mensagens);
    // The top bar's labels stand on the light end of its gradient: they take the captions'
    // colour.
    for (QLabel *l : {atendente, cab1})
        cortexto(l, t->legendas);
    for (QWidget *w : {static_cast<QWidget *>(painelesquerdo), static_cast<QWidget *>(p1),
                       static_cast<QWidget *>(p2), static_cast<QWidget *>(p3),
                       static_cast<QWidget *>(p4), static_cast<QWidget *>(pfoto)})
        fundo(w, t->caixas);
    fundo(pnl_esquerdo, t->caixas);
    for (QLabel *l : {lvolume, ltotal, lpagar, ltroco})
        cortexto(l, t->legendas);
    pvolume->setCores(t->pvolume.inicio, t->pvolume.fim);
    for (TEvGradient *g : {ptotal, painelpago, paineltroco})
        g->setCores(t->valores.inicio, t->valores.fim);
    if (t->sombra)
        for (TEvLabel3D *v : {VOLUME, totalpagar, PAGO, TROCO})
            v->setCorSombra(*t->sombra);
    campo(tprecovenda, t->campo, t->campofonte);
    campo(tcodigopagamento, t->campopagamento.value_or(t->campo), t->campofonte);
    // The quantity field keeps its own background: its current Base colour is handed back and only
    // the text colour changes.
    campo(tquantidade, tquantidade->palette().color(QPalette::Base), t->campofonte);
    // The code field is where the operator always types: it wears the focus colour.
    campo(tcodigo, t->campo == transparente ? t->foco : t->campo, t->campofonte);
    // Both the start form and its TEVFOCUS may be absent; the rest of the theme is applied
    // regardless.
    if (Tfbalcora *inicio = formularioinicial(); inicio && inicio->TEVFOCUS)
        inicio->TEVFOCUS->setCor(t->foco);
    cupom->setCores(t->cupom, t->cupomfonte);
    if (t->pnl_cupom) fundo(pnl_cupom, *t->pnl_cupom);
    // TURQUESA gets a box around the grid alone, without the panel boxes that plano brings. It is
    // picked by name, so renaming that row of the table means changing this test as well.
    cupom->setFrameShape(t->plano || nome == QLatin1String("TURQUESA") ? QFrame::Box
                                                                       : QFrame::NoFrame);
    if (t->plano)
        for (QFrame *f : {topogeral, pdescricao, pnl_esquerdo, pnl_cupom})
            borda(f, true);
}

// Covers the screen and scales explicit fonts and fixed sizes by the ratio to 1024 pixels. It
// multiplies the sizes it finds, so a second call would enlarge them again: it is to run once per
// screen, as it does from FormShow, which m_mostrado holds to one run. At exactly 1024 it changes
// nothing and ajustagrade sets the sizes instead.
void Tfbalcora1::AjustaForm()
{
    const QScreen *tela = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!tela) return;
    const int largura = tela->geometry().width();
    if (largura == 1024) return;
    // The screen was drawn for 1024 pixels: wider screens get it all larger, narrower ones
    // smaller, fonts alike.
    const double x = double(largura - 1024) / 1024.0;
    // The ratio is rounded to two decimals. At 1920 pixels x is 0.875, 187.5 rounds to 188 and the
    // ratio is 1.88; at 1280 it is 1.25, at 800 it is 0.78.
    const double razao = std::round(100.0 * x + 100.0) / 100.0;
    setGeometry(tela->geometry());
    const auto filhos = findChildren<QWidget *>();
    for (QWidget *w : filhos) {
        // Only widgets given a font of their own are scaled; the others inherit theirs.
        if (!w->testAttribute(Qt::WA_SetFont)) continue;
        QFont f = w->font();
        // A font set in points reports a pixel size of -1 and is left as it is. The floor of 6
        // keeps text from vanishing on narrow screens. With a ratio of 1.88 an 18-pixel caption
        // becomes 34. The footer labels are set again later by tempodatahoraTimer.
        if (f.pixelSize() > 0) f.setPixelSize(std::max(6, int(std::lround(f.pixelSize() * razao))));
        w->setFont(f);
    }
    // A dimension is fixed when its minimum equals its maximum, and only such a one is scaled; the
    // layouts deal with the rest. At 1.88 the left panel goes from 284 to 534 pixels wide, and
    // topogeral from 48 to 90 high while its free width stays untouched.
    const auto fixos = [&](QWidget *w) {
        if (w->minimumWidth() == w->maximumWidth())
            w->setFixedWidth(int(std::lround(w->maximumWidth() * razao)));
        if (w->minimumHeight() == w->maximumHeight())
            w->setFixedHeight(int(std::lround(w->maximumHeight() * razao)));
    };
    for (QWidget *w : {static_cast<QWidget *>(topogeral), static_cast<QWidget *>(pdescricao),
                       static_cast<QWidget *>(pnl_esquerdo)})
        fixos(w);
}

// Widths of the grid's first four columns: shares of 5, 20, 60 and 13 % of a base that is 70 % of
// the screen. For 1024 the base is 717 and the columns are 36, 143, 430 and 93, together 702. The
// 2 % left out of the shares keeps the columns narrower than the base.
std::array<int, 4> Tfbalcora1::largurascolunas(int larguratela)
{
    const int base = int(std::lround(larguratela * 0.7));
    return {int(std::lround(base * 0.05)), int(std::lround(base * 0.20)),
            int(std::lround(base * 0.60)), int(std::lround(base * 0.13))};
}

// Sets the column widths on every screen, then the box heights and value fonts for 1024 pixels
// only, the width at which AjustaForm leaves everything alone. With no screen found it assumes
// 1024 and does both.
void Tfbalcora1::ajustagrade()
{
    const QScreen *tela = screen() ? screen() : QGuiApplication::primaryScreen();
    const int largura = tela ? tela->geometry().width() : 1024;
    const auto colunas = largurascolunas(largura);
    for (int c = 0; c < 4; ++c)
        cupom->setColumnWidth(c, colunas[size_t(c)]);
    // The fifth column is kept at no width, so its cells exist without being seen.
    cupom->setColumnWidth(4, 0);
    if (largura != 1024) return;
    // As high as that when the screen has room for them; the four of the payment share what
    // the display has.
    for (QFrame *p : {p1, p2, p3, p4})
        p->setMaximumHeight(140);
    for (TEvLabel3D *v : {VOLUME, totalpagar, PAGO, TROCO}) {
        QFont f = v->font();
        // Points to pixels at 96 dots per inch: 32 points give 42. The multiplication has to come
        // first, as 4 / 3 alone is 1 in whole numbers.
        f.setPixelSize(32 * 4 / 3);
        v->setFont(f);
    }
    for (TEvNumEdit *e : {tcodigopagamento, tprecovenda}) {
        QFont f = e->font();
        f.setPixelSize(36 * 4 / 3);
        e->setFont(f);
        // The size hint depends on the font, so the height is taken after the new font is set.
        e->setFixedHeight(e->sizeHint().height() + 10);
    }
    for (TEvGradient *g : {pvolume, ptotal, painelpago, paineltroco})
        g->setMaximumHeight(70);
}

// Rounds the corners again whenever the sizes may have changed: resizeEvent calls it once
// m_mostrado is set, and FormShow calls it after the fitting is done.
void Tfbalcora1::FormResize()
{
    // Nested panels get radii that differ by the margin between them, so the curves run parallel:
    // topogeral has 8 and paineltopo, 2 pixels inside it, has 6; pnl_cupom has 10 and the grid, 4
    // pixels inside, has 6. A change to those layout margins calls for new radii here.
    const std::pair<QWidget *, int> cantos[] = {
        {pgeral, 6},     {topogeral, 8},    {paineltopo, 6},     {pdescricao, 8},
        {topo, 6},       {pnl_esquerdo, 8}, {painelesquerdo, 6}, {pnl_cupom, 10},
        {cupom, 6},      {listamostra, 6},  {pvolume, 6},        {ptotal, 6},
        {painelpago, 6}, {paineltroco, 6},  {pnl_foto, 6},       {pnl_rodape, 6},
    };
    for (const auto &[controle, raio] : cantos)
        arredondacantos(*controle, raio);
}

// Puts the shop's logo in the photo label first, then replaces it with the current product's photo
// if one can be had, so the logo remains when there is no product, no link or no image. modo then
// picks what the left column shows: 1 the photo, 0 the paid and change boxes; another value renews
// the picture and leaves the panels as they are.
void Tfbalcora1::mostrafoto(int modo)
{
    for (const char *logo :
         {"\\duvela\\logopdv.jpg", "\\duvela\\logopdv.gif", "\\duvela\\logopdv.bmp"}) {
        // The first of the three files that exists is the one used; the search ends there even if
        // it does not load as an image, and the label then keeps what it had.
        if (!existe(QLatin1String(logo))) continue;
        QPixmap imagem(caminho(QLatin1String(logo)));
        // Before the layout has run the label may still be tiny, so the picture is fitted to a box
        // of at least 200 by 200. Proportions are kept: an image of 800 by 600 becomes 200 by 150
        // in that box.
        if (!imagem.isNull())
            tfoto->setPixmap(imagem.scaled(tfoto->size().expandedTo(QSize(200, 200)),
                                           Qt::KeepAspectRatio, Qt::SmoothTransformation));
        break;
    }
    // A photo is never worth stopping a sale: an exception from the product or store data is
    // dropped here, and the panels are still switched below.
    try {
        if (clientprodutos.active() && !clientprodutos.isEmpty()) {
            QString endereco;
            // The first link with text wins, in the order linkfoto1 to linkfoto4.
            for (const char *c : {"linkfoto1", "linkfoto2", "linkfoto3", "linkfoto4"}) {
                endereco = clientprodutos.fieldByName(QLatin1String(c)).asString().trimmed();
                if (!endereco.isEmpty()) break;
            }
            if (!endereco.isEmpty()) {
                QString cnpj;
                if (geral && geral->clientlojas.active() && !geral->clientlojas.isEmpty())
                    cnpj = sonumeros(geral->clientlojas.fieldByName("cnpj").asString());
                // The store's folder in the image store, named by the digits of its cnpj. Taking
                // it out of the link leaves the file name: with a folder of base/123/, the link
                // base/123/a.jpg gives a.jpg.
                const QString pasta =
                    geral ? geral->urlimagens + "/" + cnpj + "/" : "/" + cnpj + "/";
                // remove changes the string it is called on, hence the copy.
                const QString nome = QString(endereco).remove(pasta);
                const QString local = "c:\\duvela\\fotosprodutos\\" + nome;
                // Without the address of the image store there is nowhere to fetch from. The
                // fetch runs beside the sale: a service that hangs never holds an item.
                if (existe(local)) {
                    // A photo already on the disk is shown at once, with no fetch.
                    exibefoto(local);
                } else if (geral && !geral->urlimagens.trimmed().isEmpty()) {
                    // Made at the first fetch and reused afterwards. The destructor resets it
                    // before anything else, while the members the callback reaches through this
                    // still exist.
                    if (!m_fotos) m_fotos = std::make_unique<BuscaFoto>(this);
                    const QString endereco = pasta + nome;
                    // The callback can run after this method has returned, so the address is
                    // captured by value. This endereco is the one rebuilt from folder and name,
                    // and hides the outer variable.
                    m_fotos->busca(endereco, local, [this, endereco](bool baixou, const QString &l) {
                        if (baixou) {
                            exibefoto(l);
                        } else if (!m_avisoufoto) {
                            // Only the first failed fetch of this screen raises a message; with
                            // the image service down, each further item would otherwise interrupt
                            // the operator.
                            m_avisoufoto = true;
                            erro("Erro baixar foto1: " + endereco);
                        }
                    });
                }
            }
        }
    } catch (const std::exception &) {
    }
    if (modo == 1) {
        p3->hide();
        p4->hide();
        pfoto->show();
    } else if (modo == 0) {
        p3->show();
        p4->show();
        pfoto->hide();
    }
}

// Shows a photo from the disk, both for a file found there and for one just fetched. A file that
// does not load as an image leaves the present picture standing.
void Tfbalcora1::exibefoto(const QString &local)
{
    QPixmap imagem(caminho(local));
    if (!imagem.isNull())
        tfoto->setPixmap(imagem.scaled(tfoto->size().expandedTo(QSize(200, 200)),
                                       Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Called by the grid for its cells through the painter montatela installs. It returns true for a
// cell it has painted in full, background included, and false for one it has not touched. Column 0
// is painted here only while mudacor is false, and FormShow sets it true.
bool Tfbalcora1::cupomDrawCell(
    QPainter &p, int coluna, int linha, const QRect &r, const QString &texto)
{
    Q_UNUSED(linha)
    if (coluna == 0 && !mudacor) {
        p.fillRect(r, QColor(0x00, 0x00, 0x82));
        p.setFont(cupom->font());
        p.setPen(Qt::white);
        p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, texto);
        return true;
    }
    if (coluna == 3) {
        // Colours are read from the grid's palette at each painting, so no copy here can fall
        // behind the theme.
        p.fillRect(r, cupom->palette().color(QPalette::Base));
        p.setFont(cupom->font());
        p.setPen(cupom->palette().color(QPalette::Text));
        // Measured after setFont, because the metrics are those of the painter's current font.
        const int largura = p.fontMetrics().horizontalAdvance(texto);
        // Aligns the text to the right with a gap of 3 pixels: with the right edge at 500 and a
        // text 60 wide it starts at 437. drawText with a point takes the baseline, not the top, so
        // the ascent is added: top 100 and ascent 12 give a baseline of 114.
        p.drawText(QPoint(r.right() - largura - 3, r.top() + 2 + p.fontMetrics().ascent()), texto);
        return true;
    }
    return false;
}
