// The product lookup's lower panel (the current product's reserved, ordered and available
// stock, promotion, discount, cost and packaging) and the side views its grid opens by single
// keys: stock per store, variants, photos, other price tables, prices per payment method and
// substances. Everything here reads; nothing is written to the database.
#include "ucproduto.h"

#include "core/calendario.h"
#include "core/dialogos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/pesquisa.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/uestoque.h"
#include "core/ugeral.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "platform/http/clientehttp.h"
#include "uformasp.h"
#include "ugrade.h"
#include "umsubstancias.h"
#include "uoutrosp.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>

namespace {

// A display-only number: it takes no focus, so the keyboard stays with the grid. Negative values
// are allowed because available stock can fall below zero. Quantities use the default three
// decimals, and the packaging fields ask for two.
TEvNumEdit *numero(QWidget *pai, int decimais = 3)
{
    auto *e = new TEvNumEdit(pai);
    e->setDecimais(decimais);
    e->setPermiteNegativo(true);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFont(fontetela(15, true));
    e->setMaximumWidth(140);
    return e;
}

QLineEdit *texto(QWidget *pai)
{
    auto *e = new QLineEdit(pai);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFont(fontetela(14));
    return e;
}

QLabel *rotulo(QWidget *pai, const QString &t, bool negrito = false)
{
    auto *l = new QLabel(t, pai);
    l->setFont(fontetela(14, negrito));
    return l;
}

// The palette is copied and only its text colour replaced, so the field keeps its other colours.
void pinta(TEvNumEdit *e, const QColor &cor)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Text, cor);
    e->setPalette(p);
}

// A field of the current row: empty text, zero or an invalid date when the column is absent.
Campo campodalinha(const Dataset &d, const char *nome)
{
    const QString n = QLatin1String(nome);
    // The checks run in this order so that fieldByName is reached only on an open, non-empty
    // dataset that has the column; callers can then read columns that some lookup queries do not
    // select.
    return d.active() && !d.isEmpty() && d.hasField(n) ? d.fieldByName(n) : Campo();
}

} // namespace

// ---- the panels ----

void Tfcproduto::montadetalhe(QWidget *pai)
{
    // Builds a grid of ten columns and four rows. Row 0 holds four label and value pairs in
    // columns 0 to 7 and the forecast over 8 and 9; row 1 holds promotion, discount, cost and
    // packaging; row 2 the two long texts; row 3 five label and field pairs. A new field needs
    // free columns here, or it lands on top of another. The widgets stay empty until
    // DATASDataChange fills them.
    auto *detalhe = new QFrame(pai);
    detalhe->setObjectName(QStringLiteral("detalhe"));
    auto *g = new QGridLayout(detalhe);
    g->setContentsMargins(10, 2, 10, 2);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(3);

    labelpedido = rotulo(detalhe, QStringLiteral("Qtde Pedida "), true);
    qtpedida = numero(detalhe);
    qtreservada = numero(detalhe);
    estoquedisponivel = numero(detalhe);
    qestoqueoutras = numero(detalhe);
    lprevisao = rotulo(detalhe, {}, true);
    g->addWidget(labelpedido, 0, 0);
    g->addWidget(qtpedida, 0, 1);
    g->addWidget(rotulo(detalhe, QStringLiteral("Qtde Reservada"), true), 0, 2);
    g->addWidget(qtreservada, 0, 3);
    g->addWidget(rotulo(detalhe, QStringLiteral("Estoque Disponível"), true), 0, 4);
    g->addWidget(estoquedisponivel, 0, 5);
    g->addWidget(rotulo(detalhe, QStringLiteral("Estoque outras lojas"), true), 0, 6);
    g->addWidget(qestoqueoutras, 0, 7);
    g->addWidget(lprevisao, 0, 8, 1, 2);

    lpromocao = rotulo(detalhe, {}, true);
    lpromocao->setStyleSheet(QStringLiteral("color: #C00000;"));
    ldescontomaximo = rotulo(detalhe, {}, true);
    g->addWidget(lpromocao, 1, 0, 1, 2);
    g->addWidget(ldescontomaximo, 1, 2, 1, 2);

    grupocustomargem = new QGroupBox(QStringLiteral("Custo/Margem"), detalhe);
    grupocustomargem->setFont(fontetela(13));
    auto *cm = new QHBoxLayout(grupocustomargem);
    cm->setContentsMargins(6, 2, 6, 2);
    lcusto = rotulo(grupocustomargem, {}, true);
    lmargem = rotulo(grupocustomargem, {}, true);
    cm->addWidget(lcusto);
    cm->addWidget(lmargem);
    // Starts hidden, and DATASDataChange writes cost and margin only while the group is not
    // hidden. Code that shows it must have the current row processed again, or the labels keep
    // their old text.
    grupocustomargem->hide();
    g->addWidget(grupocustomargem, 1, 4, 1, 2);

    Embalagem = new QGroupBox(QStringLiteral("Embalagem/Conversão"), detalhe);
    Embalagem->setFont(fontetela(13));
    auto *em = new QHBoxLayout(Embalagem);
    em->setContentsMargins(6, 2, 6, 2);
    estoqueconversao = numero(Embalagem, 2);
    unidadeconversao = texto(Embalagem);
    unidadeconversao->setMaximumWidth(60);
    lprecoconversao = rotulo(Embalagem, QStringLiteral("Preço"));
    precoconversao = numero(Embalagem, 2);
    em->addWidget(estoqueconversao);
    em->addWidget(unidadeconversao);
    em->addWidget(lprecoconversao);
    em->addWidget(precoconversao);
    g->addWidget(Embalagem, 1, 6, 1, 4);

    maplicacao = new QPlainTextEdit(detalhe);
    mfichatecnica = new QPlainTextEdit(detalhe);
    for (QPlainTextEdit *m : {maplicacao, mfichatecnica}) {
        m->setReadOnly(true);
        m->setFocusPolicy(Qt::NoFocus);
        m->setFont(fontetela(13));
        m->setMaximumHeight(54);
    }
    g->addWidget(rotulo(detalhe, QStringLiteral("Aplicação")), 2, 0);
    g->addWidget(maplicacao, 2, 1, 1, 3);
    g->addWidget(rotulo(detalhe, QStringLiteral("Ficha técnica")), 2, 4);
    g->addWidget(mfichatecnica, 2, 5, 1, 5);

    tnr_fabricante = texto(detalhe);
    tcodigo_barra = texto(detalhe);
    treferencia = texto(detalhe);
    tendereco_produto = texto(detalhe);
    tunidade = texto(detalhe);
    // The captions hold accented characters in narrow literals, hence the fromUtf8 in the loop.
    // Each pair takes two columns, so the fifth one, "Und", lands in columns 8 and 9, the last of
    // the grid.
    const std::pair<const char *, QLineEdit *> campos[] = {{"Nº Fabricante", tnr_fabricante},
                                                           {"Cód. Barras", tcodigo_barra},
                                                           {"Referência", treferencia},
                                                           {"Endereço", tendereco_produto},
                                                           {"Und", tunidade}};
    int coluna = 0;
    for (const auto &[legenda, e] : campos) {
        g->addWidget(rotulo(detalhe, QString::fromUtf8(legenda)), 3, coluna);
        g->addWidget(e, 3, coluna + 1);
        coluna += 2;
    }
    // The cast is unchecked: the parent must already have a QVBoxLayout when this method is
    // called.
    static_cast<QVBoxLayout *>(pai->layout())->addWidget(detalhe);
}

void Tfcproduto::montafoto(QWidget *pai)
{
    // The photo panel is an overlay: it joins no layout of the parent, so nothing moves it until
    // mostraimagem centres it. It is built once and then only shown and hidden.
    pfoto = new QFrame(pai);
    pfoto->setObjectName(QStringLiteral("pfoto"));
    pfoto->setFrameShape(QFrame::Box);
    pintafundo(pfoto, Qt::white);
    auto *v = new QVBoxLayout(pfoto);
    v->setContentsMargins(8, 8, 8, 8);
    auto *h = new QHBoxLayout;
    // The list holds the addresses of the member pointers, so the loop assigns the members
    // themselves and not copies.
    for (QLabel **l : {&tfoto1, &tfoto2, &tfoto3, &tfoto4}) {
        *l = new QLabel(pfoto);
        (*l)->setFixedSize(220, 220);
        (*l)->setAlignment(Qt::AlignCenter);
        (*l)->setFrameShape(QFrame::StyledPanel);
        h->addWidget(*l);
    }
    v->addLayout(h);
    pnlfechafoto = painelbotao(pfoto, visual::cinza, bfechafoto, QStringLiteral("Fechar"));
    v->addWidget(pnlfechafoto, 0, Qt::AlignRight);
    pfoto->adjustSize();
    pfoto->hide();
}

// ---- the detail panel ----

void Tfcproduto::limpadetalhe()
{
    // Zeroes the amounts before a new row is read, so that a row without a code, or one whose
    // conversion price is not calculated, does not show the previous product's numbers. vrpromocao
    // is form state and not a widget, so it has to be reset along with them.
    vrpromocao = Money();
    for (TEvNumEdit *e : {estoqueconversao, qtreservada, estoquedisponivel, qtpedida,
                          precoconversao, qestoqueoutras})
        e->setValue(Money());
}

void Tfcproduto::DATASDataChange()
{
    // Runs for the current row in four steps: clear the fields, copy the row into a LinhaProduto,
    // read the reservations, and let calculadetalhe derive what the widgets then show. The
    // arithmetic stays out of this method, which only moves values. Columns go through
    // campodalinha, so a query that lacks one of them gives an empty value and not an error.
    limpadetalhe();
    const Dataset &d = cliproduto;
    LinhaProduto l;
    l.codigo = campodalinha(d, "codigo").asString();
    for (QLineEdit *e : {tnr_fabricante, tcodigo_barra, treferencia, tendereco_produto, tunidade})
        e->clear();
    maplicacao->clear();
    mfichatecnica->clear();
    // Without a code there is no product to describe: the text fields and amounts stay cleared,
    // and no reservation query is sent.
    if (l.codigo.trimmed().isEmpty()) return;
    tnr_fabricante->setText(campodalinha(d, "NR_FABRICANTE").asString());
    tcodigo_barra->setText(campodalinha(d, "CODIGO_BARRA").asString());
    treferencia->setText(campodalinha(d, "REFERENCIA").asString());
    tendereco_produto->setText(campodalinha(d, "ENDERECO_PRODUTO").asString());
    tunidade->setText(campodalinha(d, "UNIDADE").asString());
    maplicacao->setPlainText(campodalinha(d, "APLICACAO").asString());
    mfichatecnica->setPlainText(campodalinha(d, "FICHATECNICA").asString());
    l.prcusto = campodalinha(d, "prcusto").asMoney();
    l.prvenda = campodalinha(d, "prvenda").asMoney();
    l.estoque = campodalinha(d, "ESTOQUE").asMoney();
    l.estoqueoutras = campodalinha(d, "ESTOQUEoutras").asMoney();
    const Campo pedida = campodalinha(d, "qtpedida");
    // Whether the ordered quantity was null is kept apart from its amount, because the amount
    // alone does not tell "no value" from an order of zero.
    l.qtpedidanula = pedida.isNull();
    l.qtpedida = pedida.asMoney();
    l.previsao = campodalinha(d, "previsao_de_chegada").asDate();
    l.descontomaximo = campodalinha(d, "descontomaximo").asMoney();
    l.vrpromocao = campodalinha(d, "vrpromocao").asMoney();
    l.iniciopromocao = campodalinha(d, "dtiniciopromocao").asDate();
    l.fimpromocao = campodalinha(d, "dtfimpromocao").asDate();
    l.unidadeconversao = campodalinha(d, "unidade_conversao").asString();
    l.conversaoestoque = campodalinha(d, "conversao_ESTOQUE").asMoney();
    l.conversaopreco = campodalinha(d, "conversao_preco").asMoney();

    // What is reserved here and in the other stores.
    Reservas r;
    if (geral) {
        try {
            // Each database family has its own reservation statement: type 1 uses the Firebird
            // text as it is, and the others use the MySQL text passed through traduzsql.
            const bool firebird = geral->tipobancodedados == 1;
            const QString sql =
                firebird ? sqlreservasfirebird(l.codigo, geral->codigogeraldaloja)
                         : traduzsql(sqlreservasmysql(l.codigo, geral->codigogeraldaloja));
            // This query runs each time a row is processed, so a failure is swallowed and not
            // shown: a message here would interrupt the operator while moving through the grid.
            // With no row returned, r keeps its initial values and the panel is calculated from
            // those.
            consultareservas.open(sql);
            if (!consultareservas.isEmpty()) {
                r.aqui = consultareservas.fieldByName(QStringLiteral("quantidade")).asMoney();
                r.outras =
                    consultareservas.fieldByName(QStringLiteral("qtRESERVAoutras")).asMoney();
            }
        } catch (const std::exception &) {
            // nothing reserved as far as the panel can tell
        }
    }
    const DetalheProduto det = calculadetalhe(l, r, diadocalendario());
    // isHidden tells whether the group itself was hidden, whereas isVisible would also be false
    // while the form is not yet on screen, and the first row would then be skipped.
    if (!grupocustomargem->isHidden()) {
        lcusto->setText(det.custo);
        lmargem->setText(det.margem);
    }
    qtreservada->setValue(det.reservada);
    labelpedido->setText(QStringLiteral("Qtde Pedida "));
    lprevisao->clear();
    qtpedida->setValue(det.pedida);
    lprevisao->setText(det.previsao);
    qestoqueoutras->setValue(det.outras);
    estoquedisponivel->setValue(det.disponivel);
    pinta(estoquedisponivel, det.negativo ? cordesenho(0x0000FF) : cordesenho(0x67CB01));
    lpromocao->hide();
    ldescontomaximo->hide();
    if (!det.descontomaximo.isEmpty()) {
        ldescontomaximo->setText(det.descontomaximo);
        ldescontomaximo->show();
    }
    // The promotion price stays in the form's member, not just in the label; the label appears
    // only for an amount above zero.
    vrpromocao = det.promocao;
    if (vrpromocao > Money()) {
        lpromocao->setText(vrpromocao.format(2, true));
        lpromocao->show();
    }
    // The permission is read here but applied at the end of the method. The loop below sets the
    // visibility of the conversion fields from det.conversao, so hiding them any earlier would be
    // undone for a product that has a conversion.
    const bool esconde = param(2, "PARAM99");
    // The casts give the list one element type: a braced list in a range-based for cannot be
    // deduced from pointers to different widget classes.
    for (QWidget *w :
         {static_cast<QWidget *>(unidadeconversao), static_cast<QWidget *>(estoqueconversao),
          static_cast<QWidget *>(precoconversao), static_cast<QWidget *>(lprecoconversao)})
        w->setVisible(det.conversao);
    if (det.conversao) {
        Embalagem->show();
        unidadeconversao->setText(l.unidadeconversao);
        estoqueconversao->setDecimais(det.decimaisconversao);
        estoqueconversao->setValue(det.estoqueconversao);
        // When no conversion price was worked out, the field keeps the zero that limpadetalhe gave
        // it.
        if (det.precoconversao) precoconversao->setValue(det.valorconversao);
    }
    // A user who may not see stock does not see it here either.
    if (esconde)
        for (QWidget *w :
             {static_cast<QWidget *>(estoquedisponivel), static_cast<QWidget *>(estoqueconversao),
              static_cast<QWidget *>(unidadeconversao)})
            w->hide();
}

// Opens a side view's statement: false, with the operator told why and the grid given the
// focus back, when it fails or finds no row.
bool Tfcproduto::abreparavisao(Dataset &d, const QString &sql, const QString &semlinhas)
{
    // Works as the gate of the stock, variants, price table, payment method and substance views:
    // each opens a query here first, and builds its dialog only if that query has a row. On
    // success the dataset stays open for the caller. The close is inside the try as well, so an
    // error from the previous use of the dataset is reported in the same way as one from the new
    // statement.
    try {
        d.close();
        d.open(sql);
        if (!d.isEmpty()) return true;
        erro(semlinhas);
    } catch (const std::exception &e) {
        erro("Erro ao consultar: " + textoerro(e));
    }
    grade->setFocus();
    return false;
}

// ---- stock per store (E) ----

void Tfcproduto::mostraestoque()
{
    if (!geral || !cliproduto.active() || cliproduto.isEmpty()) return;
    // The permission comes before any query, so a user without it is not told whether the product
    // has stock rows.
    if (parametroligado(geral->clientparam, QStringLiteral("acesso8_1"))) {
        aviso(QStringLiteral("Você não tem permissão para ver o estoque"));
        return;
    }
    const QString c = literalcodigo(cliproduto.fieldByName(QStringLiteral("codigo")).asString());
    if (!abreparavisao(geral->cliestoque, traduzsql("select * from ESTOQUE where codigo=" + c),
                       QStringLiteral("Este produto não possui ESTOQUE")))
        return;
    auto *estoque = new Tfestoque(this);
    festoque = estoque;
    estoque->codigo = cliproduto.fieldByName(QStringLiteral("codigo")).asString();
    estoque->descricao = cliproduto.fieldByName(QStringLiteral("descricao")).asString();
    estoque->marca = cliproduto.fieldByName(QStringLiteral("marca")).asString();
    estoque->unidade = cliproduto.fieldByName(QStringLiteral("unidade")).asString();
    // One row per stock record of the product. ESTOQUE in the result is the stored stock less that
    // store's reservations: 10 stored with 3 reserved gives ESTOQUE 7 and qtRESERVA 3. Each sum is
    // wrapped in coalesce because a sum over no rows is null, and subtracting null would blank the
    // stock. A store without a row in lojas, or without an apelido, is listed as NAO INFORMADO.
    estoque->pesquisa =
        "select ESTOQUE.codloja as codloja,coalesce((select apelido from lojas where "
        "codigo=ESTOQUE.codloja)," +
        quoted(QStringLiteral("NAO INFORMADO")) +
        ") as apelido,coalesce(ESTOQUE,0)-coalesce((select sum(RESERVA.quantidade) from RESERVA "
        "where codigoprincipal=ESTOQUE.codigo and codloja=ESTOQUE.codloja),0) as ESTOQUE,"
        "coalesce((select sum(RESERVA.quantidade) from RESERVA where "
        "codigoprincipal=ESTOQUE.codigo and codloja=ESTOQUE.codloja),0) as qtRESERVA, "
        "coalesce((select sum(quantidade) from pedidos where codigoprincipal=" +
        c + " and codloja=ESTOQUE.codloja),0) as qtpedida from ESTOQUE where codigo=" + c +
        " order by codloja";
    // The dialog's dataset gets the connection of the one just tested, so both read the same
    // database.
    estoque->cliestoque.setConexao(geral->cliestoque.conexao());
    mostramodal(*estoque);
    geral->cliestoque.close();
    grade->setFocus();
}

// ---- variants (G) ----

void Tfcproduto::mostragrade()
{
    if (!geral || !cliproduto.active() || cliproduto.isEmpty()) return;
    // Only a column name orders the list.
    QString ordem = parametro(geral->clientparam2, QStringLiteral("ordenacaograde")).trimmed();
    // The setting is joined to the statement as an identifier, which cannot be quoted as a value
    // can. An empty setting, or one that nomecolunavalido refuses, falls back to CODIGO, so that
    // no other text reaches the order by.
    if (ordem.isEmpty() || !nomecolunavalido(ordem)) ordem = QStringLiteral("CODIGO");
    const QString codigo = cliproduto.fieldByName(QStringLiteral("codigo")).asString();
    const QString c = quoted(codigo.trimmed());
    const QString s = QString::number(geral->codigogeraldaloja);
    if (!abreparavisao(geral->clientgrade,
                       traduzsql("select * from grade where codigoproduto=" + c),
                       QStringLiteral("Este produto não possui grade")))
        return;
    // This fragment is left open on purpose: it ends at the store number, and each place that uses
    // it must add "),0)" to close the subquery and the coalesce. A null codloja counts as store 1,
    // so older or unfilled rows are found only from store 1.
    const QString reserva = "coalesce((select sum(quantidade) from reserva where "
                            "reserva.codigoproduto=grade.codigo and coalesce(codloja,1)=" +
                            s;
    auto picker = std::make_unique<Tfgrade>(this);
    picker->FOrigemConsultaProdutos = true;
    // The fragment is used twice: subtracted from the stock to give quantidade, and on its own as
    // qtreserva. With 8 in stock and 2 reserved the row shows 6 and 2. Both subqueries match the
    // variant's own code, not the product's. The coalesce around ativo keeps variants where it is
    // null, since a null compared with NAO would drop the row.
    picker->pesquisa =
        "select PRODUTOS.descricao,produtos.codigo as codigoprincipal,PRODUTOS.marca,"
        "PRODUTOS.unidade,grade.codigo as codigo_1,grade.tipo1,grade.tipo2,grade.nlote,"
        "coalesce((select ESTOQUE from ESTOQUE where ESTOQUE.codigo=grade.codigo and "
        "coalesce(codloja,1)=" +
        s + "),0)-" + reserva + "),0) as quantidade," + reserva +
        "),0) as qtreserva,grade.validade,grade.codigobarra from grade left join PRODUTOS on "
        "PRODUTOS.codigo=grade.codigoproduto where grade.codigoproduto=" +
        c + " and coalesce(grade.ativo," + aspas + aspas + ")<>" + quoted(QStringLiteral("NAO")) +
        " order by grade." + ordem;
    mostramodal(*picker);
    picker.reset();
    geral->clientgrade.close();
    grade->setFocus();
}

// ---- photos (I) ----

void Tfcproduto::obtemfoto()
{
    // Shows the picture stored in the product row itself, always in the first label. That label is
    // cleared before anything is checked, so a product without a stored picture leaves it empty.
    tfoto1->clear();
    if (!clifoto.active() || clifoto.isEmpty()) return;
    const Campo foto = clifoto.fieldByName(QStringLiteral("foto"));
    if (foto.isNull()) return;
    QImage imagem;
    // JPEG is tried first by name; if that fails, the second call lets Qt detect the format from
    // the data. When neither reads it, the label stays empty without a message.
    if (imagem.loadFromData(foto.valor().toByteArray(), "JPG") ||
        imagem.loadFromData(foto.valor().toByteArray()))
        tfoto1->setPixmap(QPixmap::fromImage(imagem).scaled(tfoto1->size(), Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation));
}

// One photo link: the file kept under the photo folder, fetched from the image bucket when
// it is not there yet.
void Tfcproduto::baixafoto(int numero, const QString &link, QLabel *imagem)
{
    // The store's cnpj goes to carregafoto with the file name taken from the link and the time
    // limit. An error is shown with the photo's number and ends this photo only. A null image
    // without an error leaves the label untouched, so the first label keeps the picture obtemfoto
    // put there.
    QString cnpj;
    cnpjloja(cnpj);
    const FotoLocal foto = carregafoto(arquivofoto(link), cnpj, tempofotoms);
    if (!foto.erro.isEmpty()) {
        aviso("Erro baixar foto" + QString::number(numero) + ": " + foto.erro);
        return;
    }
    if (foto.imagem.isNull()) return;
    imagem->setPixmap(QPixmap::fromImage(foto.imagem)
                          .scaled(imagem->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void Tfcproduto::mostraimagem()
{
    if (!geral || !cliproduto.active() || cliproduto.isEmpty()) return;
    // The panel centred on the form, over the product's picture column and links.
    pfoto->adjustSize();
    // The top is held at 0 when the panel is taller than the form: a height of 400 against 500
    // gives -50, which would push the upper edge out of view.
    pfoto->move((width() - pfoto->width()) / 2, std::max(0, (height() - pfoto->height()) / 2));
    const QString codigo = cliproduto.fieldByName(QStringLiteral("codigo")).asString();
    try {
        // Read again for each product, since clifoto still holds the row of the last one shown.
        // The links and the stored picture come in a single row, which obtemfoto and the loop
        // below share.
        clifoto.close();
        clifoto.open("select linkfoto1,linkfoto2,linkfoto3,linkfoto4,foto from PRODUTOS where "
                     "codigo=" +
                     quoted(codigo));
    } catch (const std::exception &e) {
        erro("Erro ao consultar as fotos: " + textoerro(e));
        return;
    }
    if (clifoto.isEmpty()) {
        aviso(QStringLiteral("Este produto não possui foto"));
        return;
    }
    // The panel is up, and its close button has the focus, before any photo is loaded, so a
    // warning from baixafoto appears over an open panel.
    pfoto->show();
    pfoto->raise();
    bfechafoto->setFocus();
    obtemfoto();
    // Each link on its own: a photo that does not come down leaves the others.
    QLabel *imagens[] = {tfoto1, tfoto2, tfoto3, tfoto4};
    // Column names count from 1 and the array from 0: linkfoto3 goes to imagens[2], which is
    // tfoto3. The loop runs after obtemfoto, so a first link that loads replaces the stored
    // picture.
    for (int n = 1; n <= 4; ++n) {
        const QString link =
            clifoto.fieldByName("linkfoto" + QString::number(n)).asString().trimmed();
        if (!link.isEmpty()) baixafoto(n, link, imagens[n - 1]);
    }
}

void Tfcproduto::bfechafotoClick()
{
    // All four labels are emptied on closing because obtemfoto clears only the first: otherwise a
    // product with one photo would open with the other three of the previous product.
    for (QLabel *l : {tfoto1, tfoto2, tfoto3, tfoto4})
        l->clear();
    pfoto->hide();
    grade->setFocus();
}

// ---- other price tables (P) ----

void Tfcproduto::mostraprecos()
{
    if (!geral || !cliproduto.active() || cliproduto.isEmpty()) return;
    const QString codigo = cliproduto.fieldByName(QStringLiteral("codigo")).asString();
    const QString c = quoted(codigo);
    if (!abreparavisao(geral->clientoutrosp,
                       traduzsql("select * from OUTROSP where codigoproduto=" + c),
                       QStringLiteral("Este produto não possui múltiplos preços")))
        return;
    // The QPointer turns null if the dialog is destroyed while it is open. The choice then reads
    // as 0, and the delete below does nothing.
    QPointer<Tfoutrosp> precos = new Tfoutrosp(this);
    precos->setOrigemConsultaProdutos(true);
    precos->sqloutrosp.setConexao(geral->clientoutrosp.conexao());
    // Both joins start from PRODUTOS, so the product's own columns are filled in each row, even
    // where a price refers to a table that has no row in tprecos.
    precos->pesquisa =
        "select OUTROSP.codigo,OUTROSP.codigo,PRODUTOS.descricao,PRODUTOS.marca,PRODUTOS.unidade,"
        "tprecos.tabela,OUTROSP.prvenda,OUTROSP.codigotabela from PRODUTOS left outer join "
        "OUTROSP on PRODUTOS.codigo=OUTROSP.codigoproduto left outer join tprecos on "
        "OUTROSP.codigotabela=tprecos.codigo where PRODUTOS.codigo=" +
        c;
    mostramodal(*precos);
    grade->setFocus();
    // A table chosen there is the lookup's answer: the product at that table's price.
    codigotabela = precos ? precos->codigotabela : 0;
    // The choice is copied before this delete, as the dialog holds it. A dialog left without a
    // choice gives 0, which also overwrites whatever an earlier visit had chosen.
    delete precos.data();
    // The product code and the table number are both set before bsaiClick runs, so they are in
    // place when the lookup is left.
    if (codigotabela > 0) {
        retornoconsulta = codigo;
        tabelaprecoescolhida = QString::number(codigotabela);
        bsaiClick();
    }
}

// ---- prices per payment method (F) ----

void Tfcproduto::mostraformas()
{
    if (!geral || !cliproduto.active() || cliproduto.isEmpty()) return;
    const QString codigo = cliproduto.fieldByName(QStringLiteral("codigo")).asString();
    // This test does not depend on the product: it only asks whether any payment method exists,
    // since the list below has one row for each of them.
    if (!abreparavisao(geral->clientformas,
                       QStringLiteral("select codigo from formas order by codigo"),
                       QStringLiteral("O Sistema Não possui formas de pagamento cadastradas")))
        return;
    // Double precision: a single-precision price loses its cents above 100.000,00.
    QPointer<Tfformasp> formas = new Tfformasp(this);
    // The price is raised by the method's percentage: 200 with an acrescimo of 5 gives
    // 200*5/100+200 = 210. A null acrescimo makes the whole expression null, and coalesce then
    // gives the plain price, 200.
    formas->pesquisa = traduzsql(
        "select PRODUTOS.codigo,PRODUTOS.descricao,PRODUTOS.marca,PRODUTOS.unidade,"
        "coalesce(cast(PRODUTOS.prvenda*acrescimo/100+PRODUTOS.prvenda as double precision),"
        "PRODUTOS.prvenda) as prvenda,formas.nparcelas,formas.codigo as codigoforma,formas.tipo "
        "from formas left join PRODUTOS on PRODUTOS.codigo=" +
        quoted(codigo));
    formas->sqlformas.setConexao(geral->clientformas.conexao());
    mostramodal(*formas);
    delete formas.data();
    grade->setFocus();
}

// ---- substances (S) ----

void Tfcproduto::mostrasubstancias()
{
    if (!geral || !cliproduto.active() || cliproduto.isEmpty()) return;
    // One statement serves both as the test and as the dialog's list, so the two cannot disagree
    // about what the product has. The test runs it through traduzsql, while the dialog receives
    // the untranslated text. The left join keeps a substance code that has no row in substancias,
    // with a null name.
    const QString pesquisa =
        "select prodsubstancias.codigosubstancia,substancias.nome from prodsubstancias left join "
        "substancias on prodsubstancias.codigosubstancia=substancias.codigo where "
        "prodsubstancias.codigoproduto=" +
        literalcodigo(cliproduto.fieldByName(QStringLiteral("codigo")).asString());
    if (!abreparavisao(sqsubstancias, traduzsql(pesquisa),
                       QStringLiteral("Este produto não possui substâncias")))
        return;
    auto *substancias = new Tfmsubstancias(this);
    substancias->codigo = cliproduto.fieldByName(QStringLiteral("codigo")).asString();
    substancias->descricao = cliproduto.fieldByName(QStringLiteral("descricao")).asString();
    substancias->marca = cliproduto.fieldByName(QStringLiteral("marca")).asString();
    substancias->unidade = cliproduto.fieldByName(QStringLiteral("unidade")).asString();
    substancias->pesquisa = pesquisa;
    substancias->clientsubstancias.setConexao(sqsubstancias.conexao());
    mostramodal(*substancias);
    grade->setFocus();
}
