/*
 * Lets the operator search a list, choose a row and hand its key back to the calling screen. The
 * caller leaves its request in the globals below and in geral; showing the form opens the start
 * query and fills the field list, and each search goes through consult, which has montapesquisa
 * build a statement and opens it on client_consulta. Leaving by sai reads the chosen key before
 * done and FormClose close the list and reset the request. The flags m_pesquisando, m_ajustando
 * and m_saindo keep focus and text events from starting a search inside another. The free
 * functions at the end open the form and serve grids whose rows are read in sets.
 */
#include "uconsulta.h"

#include "buttonhoverutils.h"
#include "conexao.h"
#include "dialogos.h"
#include "erros.h"
#include "gravacao.h"
#include "layout.h"
#include "logs.h"
#include "mensagens.h"
#include "modal.h"
#include "paths.h"
#include "pesquisa.h"
#include "platform/disco/arquivointeiro.h"
#include "rotinas.h"
#include "sqltext.h"
#include "ugeral.h"
#include "widgets/evdateedit.h"
#include "widgets/evdbgrid3d.h"
#include "widgets/speedbutton.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

// These globals carry the request in and the answer out. instrucaoconsulta is opened when the form
// shows, while instrucaobase is the base consult passes on for searches. FormClose empties the
// default field, condition, order and seller, but leaves retornoconsulta and the two filters for
// the caller to read.
QString instrucaoconsulta;
QString instrucaobase;
QString campopadraoconsulta;
QString campoordem2;
QString ordemconsulta;
QString condicaoconsulta;
QString vendedorconsulta;
// The first column of the chosen row, as text. It is emptied when the start query opens, and again
// when Esc is released on the field list.
QString retornoconsulta;
QString filtroconsulta;
QString filtroconsultasemorder;
QString tabelaprecoescolhida;

// The form the protocol functions work on. The destructor nulls it only when it still points to
// the form being destroyed, so an older window that closes late does not wipe out a newer one.
Tfconsulta *fconsulta = nullptr;

namespace {

// The pre-sale lookup remembers the field last chosen for the back office.
const QString inicioconsultaorcamento = QStringLiteral("SELECT NUMERO,NOME,VENDEDOR,OS_PLACACARRO");

const QColor corselecao = cordesenho(0xB95C00);
const QColor corpainelfechado = cordesenho(14079702);

// A closed dataset, a missing field and a failed read all give an empty string, so callers compare
// the result with "TRUE" or "2" without checks of their own. The value comes trimmed and in upper
// case, and must be compared with upper case text.
QString parametro(Dataset &d, const QString &campo)
{
    try {
        if (d.active() && d.hasField(campo))
            return d.fieldByName(campo).asString().trimmed().toUpper();
    } catch (...) {
    }
    return {};
}

// Only double, float and date with time are told apart for the search; integers, texts and plain
// dates all fall into Outro.
TipoColuna tipocoluna(const QMetaType &t)
{
    switch (t.id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return TipoColuna::Flutuante;
    case QMetaType::QDateTime:
        return TipoColuna::Timestamp;
    default:
        return TipoColuna::Outro;
    }
}

QRadioButton *radio(QWidget *pai, const QString &texto)
{
    auto *r = new QRadioButton(texto, pai);
    r->setFont(fontetela(16, true));
    return r;
}

QLabel *rotulo(QWidget *pai, const QString &texto)
{
    auto *l = new QLabel(texto, pai);
    l->setFont(fontetela(16, true));
    return l;
}

} // namespace

// geral may be null, and then the list has no connection. montatela must run before the rest of
// the body, which works on the widgets it creates.
Tfconsulta::Tfconsulta(QWidget *parent)
    : QDialog(parent)
    , client_consulta(geral ? &geral->conexao : nullptr, "client_consulta")
{
    setObjectName(QStringLiteral("fconsulta"));
    setWindowTitle(QStringLiteral("Consulta"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    client_consulta.setRowsetSize(linhasporleitura);
    montatela();
    // Creation.
    m_hover = new TButtonHoverHandler(this);
    m_hover->ConfigureSpeedButtonHover(BFILTRAR);
    resize(1024, 768);
    // A failure to scale or centre is ignored: the form still opens, at the size set just above.
    try {
        ajustaescala(*this);
        centralizaform(*this);
    } catch (...) {
    }
    for (QWidget *w : {static_cast<QWidget *>(pnl_sai), static_cast<QWidget *>(pnl_botaoinsere)})
        arredondacantos(*w, 6);
    for (QWidget *w : {pnl_filtrar, pnl_primeiro, pnl_ultimo})
        arredondacantos(*w, 4);
    const bool teclado = geral && geral->tecladovnaconsulta;
    painelteclado->setVisible(teclado);
    grade->setAlturaLinha(teclado ? 40 : 30);
    if (geral && geral->telapequena) {
        Panel1->hide();
        adjustSize();
    }
    filtroconsulta.clear();
    filtroconsultasemorder.clear();
}

// The test matters when novaconsulta has already put another form in fconsulta.
Tfconsulta::~Tfconsulta()
{
    if (fconsulta == this) fconsulta = nullptr;
}

// Widgets get their starting state before the signals are connected, so building the form runs
// none of its slots. The event filter is installed near the end on the children that exist by
// then; a field added after that loop would not have its focus or its Esc seen by eventFilter.
void Tfconsulta::montatela()
{
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    // Top bar: back, insert, title.
    const BarraConsulta barra = barraconsulta(corpo, QString(), QStringLiteral("Consulta "));
    pnl_sai = barra.pnl_sai;
    bsai = barra.bsai;
    pnl_botaoinsere = barra.pnl_insere;
    binsere = barra.binsere;
    titulo = barra.titulo;
    blabelinsere = new QLabel(QStringLiteral("+"), pnl_botaoinsere);
    blabelinsere->setFont(fontetela(26, true));
    blabelinsere->setStyleSheet(QStringLiteral("color: white;"));
    static_cast<QHBoxLayout *>(pnl_botaoinsere->layout())->insertWidget(0, blabelinsere);
    // A label has no click signal, so eventFilter takes a mouse release on it as a click on the
    // insert button.
    blabelinsere->installEventFilter(this);
    raiz->addWidget(barra.barra);

    // Search bar.
    Panel1 = new QWidget(corpo);
    pintafundo(Panel1, QColor(0xF1, 0xF3, 0xF4));
    auto *vb = new QVBoxLayout(Panel1);
    vb->setContentsMargins(12, 8, 12, 8);
    vb->setSpacing(6);
    auto *tipos = new QHBoxLayout;
    qualquer = radio(Panel1, QStringLiteral("&Qualquer parte do campo"));
    inicio = radio(Panel1, QStringLiteral("&início do campo"));
    exata = radio(Panel1, QStringLiteral("&Pesquisa Exata"));
    condicao = radio(Panel1, QStringLiteral("&Condição"));
    qualquer->setChecked(true);
    for (QRadioButton *r : {qualquer, inicio, exata, condicao})
        tipos->addWidget(r);
    tipos->addStretch(1);
    vb->addLayout(tipos);

    auto *busca = new QHBoxLayout;
    busca->setSpacing(8);
    busca->addWidget(rotulo(Panel1, QStringLiteral("Campo:")));
    listadecampos = new QComboBox(Panel1);
    listadecampos->setFont(fontetela(18));
    listadecampos->setMinimumSize(220, 44);
    busca->addWidget(listadecampos);
    busca->addWidget(rotulo(Panel1, QStringLiteral("Pesquisar:")));
    campo = new QLineEdit(Panel1);
    campo->setFont(fontetela(22, true));
    campo->setMinimumHeight(44);
    campo->setMaxLength(50);
    busca->addWidget(campo, 1);
    paineloperador = new QGroupBox(QStringLiteral("Tipo da operação"), Panel1);
    paineloperador->setFont(fontetela(13));
    auto *ho = new QHBoxLayout(paineloperador);
    ho->setContentsMargins(6, 2, 6, 4);
    operador = new QComboBox(paineloperador);
    operador->setFont(fontetela(16));
    operador->addItems({"=", "> Maior que", "< Menor que", "DATA"});
    // Adding items to an empty combo box selects the first one. With nothing selected, choosing
    // "=" is a change like any other and reaches escolheoperador.
    operador->setCurrentIndex(-1);
    ho->addWidget(operador);
    paineloperador->hide();
    busca->addWidget(paineloperador);
    pnl_primeiro = painelbotao(Panel1, visual::azul, primeiro, QStringLiteral("Primeiro"));
    pnl_ultimo = painelbotao(Panel1, visual::azul, ultimo, QStringLiteral("Último"));
    pnl_filtrar =
        painelbotao(Panel1, visual::verde, BFILTRAR, QStringLiteral("Filtrar &Registros"));
    for (QFrame *p : {pnl_primeiro, pnl_ultimo, pnl_filtrar}) {
        p->setMinimumSize(110, 44);
        busca->addWidget(p);
    }
    vb->addLayout(busca);

    // Phone and date panels, shown on demand.
    pesqtelefone = new QFrame(Panel1);
    auto *hf = new QHBoxLayout(pesqtelefone);
    hf->setContentsMargins(0, 0, 0, 0);
    hf->addWidget(rotulo(pesqtelefone, QStringLiteral("Telefone:")));
    telefone = new QLineEdit(pesqtelefone);
    telefone->setFont(fontetela(22, true));
    telefone->setMinimumHeight(44);
    hf->addWidget(telefone, 1);
    pesqtelefone->hide();
    vb->addWidget(pesqtelefone);
    paineldata = new QFrame(Panel1);
    auto *hd = new QHBoxLayout(paineldata);
    hd->setContentsMargins(0, 0, 0, 0);
    hd->addWidget(rotulo(paineldata, QStringLiteral("Dt.Inicial")));
    datainicial = new TEvDateEdit(paineldata);
    hd->addWidget(datainicial);
    hd->addWidget(rotulo(paineldata, QStringLiteral("Dt.Final")));
    datafinal = new TEvDateEdit(paineldata);
    hd->addWidget(datafinal);
    for (TEvDateEdit *d : {datainicial, datafinal}) {
        d->setFont(fontetela(20, true));
        d->setMinimumHeight(44);
    }
    hd->addStretch(1);
    paineldata->hide();
    vb->addWidget(paineldata);
    raiz->addWidget(Panel1);

    // The grid.
    grade = new TEvDBGrid3D(corpo);
    grade->setFont(fontetela(16));
    grade->horizontalHeader()->setFont(fontetela(15, true));
    grade->horizontalHeader()->setStretchLastSection(true);
    pintaselecao(*grade, corselecao);
    raiz->addWidget(grade, 1);

    // Footer: count, seller notice, keys.
    auto *rodape = new QHBoxLayout;
    rodape->setContentsMargins(12, 4, 12, 4);
    registros = new QLabel(QStringLiteral("Nº de Registros:"), corpo);
    registros->setFont(fontetela(15, true));
    Label3 = new QLabel(corpo);
    Label3->setFont(fontetela(15, true));
    Label3->setStyleSheet(QStringLiteral("color: #B00020;"));
    rodape->addWidget(registros);
    rodape->addSpacing(20);
    rodape->addWidget(Label3);
    rodape->addStretch(1);
    rodape->addWidget(
        dicateclas(corpo, QStringLiteral("Enter pesquisa / escolhe  ·  Esc volta  ·  Ins inclui")));
    raiz->addLayout(rodape);
    painelteclado = new TecladoVirtual(corpo);
    painelteclado->setFixedHeight(230);
    raiz->addWidget(painelteclado);

    // The buttons never take the focus, and Enter is the form's own.
    for (TSpeedButton *b : findChildren<TSpeedButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setTabOrder(listadecampos, campo);
    setTabOrder(campo, operador);
    setTabOrder(operador, grade);

    connect(bsai, &QPushButton::clicked, this, &Tfconsulta::bsaiClick);
    connect(binsere, &QPushButton::clicked, this, &Tfconsulta::binsereClick);
    connect(BFILTRAR, &QPushButton::clicked, this, &Tfconsulta::BFILTRARClick);
    connect(primeiro, &QPushButton::clicked, this, &Tfconsulta::primeiroClick);
    connect(ultimo, &QPushButton::clicked, this, &Tfconsulta::ultimoClick);
    for (QRadioButton *r : {qualquer, inicio, exata, condicao})
        connect(r, &QRadioButton::toggled, this, [this](bool ligado) {
            // Changing the choice toggles two buttons, the one going off and the one coming on;
            // only the latter counts, so escolhetipo runs once per change.
            if (ligado) escolhetipo();
        });
    connect(listadecampos, &QComboBox::currentIndexChanged, this, [this] { escolhecampo(true); });
    connect(operador, &QComboBox::currentIndexChanged, this, &Tfconsulta::escolheoperador);
    connect(campo, &QLineEdit::textChanged, this, &Tfconsulta::campoChange);
    connect(telefone, &QLineEdit::textChanged, this, &Tfconsulta::telefoneChange);
    connect(grade, &TEvDBGrid3D::enter, this, &Tfconsulta::gradeEnter);
    connect(grade, &TEvDBGrid3D::tituloClicado, this, &Tfconsulta::ordena);
    // No further rows are fetched while m_pesquisando is set, since consult and ultimoClick are
    // then replacing or refreshing what the grid shows.
    lesobdemanda(*grade, client_consulta, [this] { return !m_pesquisando; });
    // The form sees the keys of its fields first: an edit keeps the release of Esc to itself.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    // Only the cell's value is trimmed and put in upper case before the comparison, so
    // variavelcolorir must already be in that form to match. A cell that cannot be read keeps the
    // colours it had.
    grade->setColorir([this](const TEvLinhaGrade &linha, const QString &coluna, TEvCorCelula &cor) {
        try {
            if (!colunacolorir.isEmpty() && coluna.compare(colunacolorir, Qt::CaseInsensitive) == 0)
                cor.texto =
                    linha.campo(colunacolorir).asString().trimmed().toUpper() == variavelcolorir
                        ? cordesenho(0xFF0000)
                        : cordesenho(255);
            if (linha.indice() == grade->linhaAtual()) cor.negrito = true;
        } catch (...) {
        }
    });
}

// ---- showing ----

void Tfconsulta::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; running FormShow on them would reopen the start query and lose the search.
    if (!e->spontaneous()) FormShow();
}

void Tfconsulta::FormShow()
{
    mostracursor(true);
    // The insert button, when the caller asked for one.
    try {
        // The title is a request for one showing: it is cleared once used, so the next lookup has
        // no insert button unless its caller asks again.
        if (geral && !geral->titulobotaoinserir.trimmed().isEmpty()) {
            pnl_botaoinsere->show();
            binsere->setText(geral->titulobotaoinserir + "   ");
            binsere->setToolTip("Clique aqui para " + geral->titulobotaoinserir);
            blabelinsere->setToolTip("Clique aqui para " + geral->titulobotaoinserir);
            geral->titulobotaoinserir.clear();
        }
    } catch (const std::exception &e) {
        erro("Erro ao criar botão de inserir: " + textoerro(e));
    }
    // A new start query forgets the earlier choice.
    ligadinamica = false;
    // When the same start query is shown again, controle_achou keeps its value; a different one
    // clears it, so a choice made in another list is not taken for one made here.
    if (instrucaoconsulta != instrucaoanterior) {
        instrucaoanterior = instrucaoconsulta;
        controle_achou.clear();
    }
    // The lookup of the mobile database reads through its own connection.
    if (geral && geral->consultamobille) {
        geral->conectamobile.desconecta();
        client_consulta.setConexao(&geral->conectamobile);
    }
    if (campoordem2 == "NCM") campoordem2.clear();
    filtroconsulta.clear();
    filtroconsultasemorder.clear();
    filtroinstru.clear();
    // The start query, the field list and the focus.
    if (!abreinicial()) return;
    if (!client_consulta.isEmpty()) mostraregistros();
    if (focanagrade) {
        grade->setEnabled(true);
        grade->setFocus();
    }
}

// Returns false when the start query fails, with the grid detached from the dataset; FormShow then
// stops before the count and the focus. On success the field list, campopesquisa and m_tipos are
// filled side by side, one entry per column.
bool Tfconsulta::abreinicial()
{
    try {
        client_consulta.close();
        abretraduzido(client_consulta, instrucaoconsulta);
    } catch (const std::exception &e) {
        grade->setDataset(nullptr);
        gravalog(instrucaoconsulta);
        aviso("Erro ao abrir a consulta: " + textoerro(e));
        return false;
    }
    grade->setDataset(&client_consulta);
    larguras();
    // Holds until the function returns, so neither filling the list nor preselecting a field runs
    // escolhecampo. Otherwise opening the form could overwrite the remembered pre-sale field and
    // put today's date in the text.
    const QSignalBlocker bloqueio(listadecampos);
    listadecampos->clear();
    campopesquisa.clear();
    m_tipos.clear();
    const QStringList nomes = client_consulta.fieldNames();
    for (int i = 0; i < nomes.size(); ++i) {
        listadecampos->addItem(nomes[i].toUpper());
        // The caller may give a table prefix for each column by position: with "C" in the first
        // place and a first column NOME, the search uses "C.NOME" while the list shows "NOME".
        // Columns past the end of vetorcampo, or with an empty prefix, keep their plain name.
        const QString prefixo =
            geral && i < int(geral->vetorcampo.size()) ? geral->vetorcampo[size_t(i)] : QString();
        campopesquisa << (prefixo.isEmpty() ? nomes[i] : prefixo + "." + nomes[i]);
        m_tipos.push_back(client_consulta.fieldType(i));
    }
    camposdaconsulta = nomes;
    qualquer->setChecked(true);
    // "2" starts on the beginning of the field and "3" on the exact search; any other value, or
    // none, leaves the search for any part of it.
    const QString tipo = geral ? parametro(geral->clientparam, "TIPODACONSULTA") : QString();
    if (tipo == "2")
        inicio->setChecked(true);
    else if (tipo == "3")
        exata->setChecked(true);
    poetexto(QString());
    // The second column is the usual choice. With a single column the index is 0, and with none it
    // is -1, which selects nothing.
    listadecampos->setCurrentIndex(listadecampos->count() > 1 ? 1 : listadecampos->count() - 1);
    if (!campopadraoconsulta.isEmpty()) {
        // findText compares case by default, so the wanted name is put in upper case as the items
        // were. A name that is not in the list leaves the choice above as it is.
        const int i = listadecampos->findText(campopadraoconsulta.trimmed().toUpper());
        if (i >= 0) listadecampos->setCurrentIndex(i);
    }
    pesqtelefone->hide();
    retornoconsulta.clear();
    campo->setFocus();
    // Comes after the focus was given to campo, so that the phone field ends up with it.
    if (geral && geral->abretelefone) {
        pesqtelefone->show();
        telefone->setEnabled(true);
        telefone->setFocus();
    }
    return true;
}

void Tfconsulta::mostraregistros()
{
    mostracontagem(client_consulta, *registros);
}

// ---- choices of the search bar ----

void Tfconsulta::poetexto(const QString &texto)
{
    // setText emits textChanged before it returns, so campoChange runs while the flag is still set
    // and ignores it. Code that changes the text should go through here, or it may start a search
    // as if the operator had typed.
    m_ajustando = true;
    campo->setText(texto);
    m_ajustando = false;
}

bool Tfconsulta::parametroligado(const QString &nome) const
{
    // Reads clientparam2, not the clientparam that holds TIPODACONSULTA. Without geral or without
    // the field, the parameter counts as off.
    return geral && parametro(geral->clientparam2, nome) == "TRUE";
}

void Tfconsulta::escolhecampo(bool mudou)
{
    // mudou is true when another field was picked and false when the focus merely leaves the list.
    // Both put today's date in the text for a field named DATA, but only a real change is written
    // to disk.
    const QString nome = listadecampos->currentText().trimmed();
    if (nome.toUpper() == "DATA") {
        poetexto(geral ? geral->datahoje.toString("dd/MM/yyyy") : QString());
        campo->setFocus();
    }
    // 41 is the length of inicioconsultaorcamento, so the base query is recognised by how it
    // begins, whatever its case and whatever follows.
    if (mudou && instrucaobase.left(41).trimmed().toUpper() == inicioconsultaorcamento) {
        // the column remembered for the next lookup of pre-sales: one the disk refuses is only
        // logged
        const ResultadoArquivo r =
            gravaarquivo(caminho("\\duvela\\pesorca.txt"), (nome + "\r\n").toUtf8());
        if (!r) gravalog(r.erro);
    }
}

void Tfconsulta::escolhetipo()
{
    if (condicao->isChecked()) {
        paineloperador->show();
        paineloperador->setEnabled(true);
        pintafundo(paineloperador, Qt::white);
    } else {
        paineloperador->hide();
        if (!qualquer->isChecked()) pintafundo(paineloperador, corpainelfechado);
    }
    // consult itself may switch to the exact search and decides at its end where the focus goes,
    // so the focus is left alone while it runs.
    if (!m_pesquisando) campo->setFocus();
}

void Tfconsulta::escolheoperador()
{
    // "DATA" only opens the date range, and pesquisadata is filled later by datafinalExit. The
    // other choices store the operator with a space after it, such as "> ". With nothing selected
    // the text is empty and the function returns, so passing through the combo box changes
    // nothing.
    const QString texto = operador->currentText();
    if (texto == "DATA") {
        paineldata->show();
        datainicial->setFocus();
        return;
    }
    QString op;
    if (texto == "=")
        op = "= ";
    else if (texto == "> Maior que")
        op = "> ";
    else if (texto == "< Menor que")
        op = "< ";
    else
        return;
    pesquisadata = op;
    paineldata->hide();
    cursornofim(*campo);
    // Checking the radio button runs escolhetipo, which shows the operator panel; the operator is
    // of use only with this type of search.
    condicao->setChecked(true);
    campo->setFocus();
}

// ---- search triggers ----

void Tfconsulta::campoChange()
{
    // Changes made by poetexto and by a running search are not typing and must not start another
    // search.
    if (m_ajustando || m_pesquisando) return;
    // Typed letters go in upper case, as the columns hold them.
    const QString t = campo->text();
    if (t != t.toUpper()) {
        // setText moves the cursor to the end, so its place is saved and put back; otherwise
        // correcting a letter in the middle of a word would throw the cursor to its end.
        const int pos = campo->cursorPosition();
        poetexto(t.toUpper());
        campo->setCursorPosition(pos);
    }
    // With PARAM123 on, the list is searched while typing, from the third character on: "AB" waits
    // and "ABC" searches. ligadinamica makes consult keep the focus in the text when it finds
    // rows.
    if (parametroligado("PARAM123") && campo->text().trimmed().size() > 2) {
        ligadinamica = true;
        consult();
    }
}

void Tfconsulta::campoExit()
{
    // When typing already searched, leaving the text only moves on to the grid; otherwise leaving
    // it is what starts the search.
    if (ligadinamica)
        grade->setFocus();
    else
        consult();
}

void Tfconsulta::telefoneChange()
{
    // The corrected text is set under m_ajustando, so this slot does not answer its own change.
    // The digits are also copied to campo, because consult gives up when both the text and
    // pesquisadata are empty.
    if (m_ajustando) return;
    const QString digitos = sonumeros(telefone->text());
    if (digitos != telefone->text()) {
        m_ajustando = true;
        telefone->setText(digitos);
        m_ajustando = false;
    }
    cursornofim(*telefone);
    poetexto(digitos);
}

void Tfconsulta::telefoneExit()
{
    pesqtelefone->hide();
    if (telefone->text().trimmed().isEmpty()) return;
    // consult reads this mark to search by phone and clears it when the search has run, so that
    // the next one goes by the chosen field again.
    movimento = "PESQTELEFONE";
    consult();
}

void Tfconsulta::datafinalExit()
{
    // Both ends must be valid dates before a range is built. The range goes in pesquisadata, which
    // lets consult run even with an empty text.
    if (!datainicial->date().isValid() || !datafinal->date().isValid()) {
        aviso(QStringLiteral("Data inválida"));
        datainicial->setFocus();
        return;
    }
    pesquisadata = intervalodatas(datainicial->date(), datafinal->date());
    paineldata->hide();
    consult();
}

bool Tfconsulta::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == blabelinsere && evento->type() == QEvent::MouseButtonRelease) {
        binsereClick();
        return true;
    }
    // The form leaves on the release of Esc, wherever the focus is. Returning true keeps that
    // release from the field, which could otherwise react to it or pass it on to the form.
    if (evento->type() == QEvent::KeyRelease && escsolto(static_cast<QKeyEvent *>(evento)))
        return true;
    // Leaving a field is what triggers its action. The flags shut out focus changes made by the
    // form itself, when it closes or when consult moves the focus or shows a message.
    if (evento->type() == QEvent::FocusOut && !m_saindo && !m_pesquisando && isVisible()) {
        // Leaving a field for another window (a message box) is not leaving it.
        const auto razao = static_cast<QFocusEvent *>(evento)->reason();
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason) {
            // Going from the text to the date range is choosing the range the search needs.
            const QWidget *novo = QApplication::focusWidget();
            if (objeto == campo && !(novo && paineldata->isAncestorOf(novo)))
                campoExit();
            else if (objeto == listadecampos)
                escolhecampo(false);
            else if (objeto == operador)
                escolheoperador();
            else if (objeto == telefone)
                telefoneExit();
            else if (objeto == datafinal && paineldata->isVisible())
                datafinalExit();
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// ---- the search ----

void Tfconsulta::consult()
{
    // Messages and focus changes during a search would come back here through campoExit, so a
    // second call returns at once. The order matters: the text is normalised, the statement built,
    // and only when it is accepted is the old list closed and the new one opened.
    if (m_pesquisando || !geral) return;
    m_pesquisando = true;
    // Its destructor clears the flag on every way out, the early returns and exceptions included;
    // a flag left set would block all later searches.
    struct Fim
    {
        bool &b;
        ~Fim() { b = false; }
    } fim{m_pesquisando};

    const auto naoachou = [this] {
        erro(QStringLiteral("Não achei registros com os parâmetros indicados"));
        poetexto(QString());
        // With "NAO", sai leaves without returning a key.
        controle_achou = "NAO";
        movimento.clear();
        telefone->clear();
        campo->setEnabled(true);
        campo->setFocus();
    };
    // A text with what no row can hold (an emoji, a NUL: the database's code page has no
    // place for them) finds nothing, as it would if the database could compare it.
    if (textowin1252(campo->text()) != campo->text()) {
        // The rows of the previous search go first: gradeEnter and BFILTRARClick accept a choice
        // whenever the list is open and has rows.
        client_consulta.close();
        grade->atualiza();
        naoachou();
        movimento.clear();
        return;
    }

    // Before building.
    if (!vendedorconsulta.trimmed().isEmpty())
        Label3->setText("Somente os clientes do Vendedor: " + vendedorconsulta);
    const int indice = listadecampos->currentIndex();
    const QString nomecampo = listadecampos->currentText().trimmed();
    // The text as normalizapesquisa returns it is put back in the field when it differs, so the
    // operator sees what is really searched.
    const QString normal = normalizapesquisa(nomecampo, campo->text(), ligadinamica);
    if (normal != campo->text()) poetexto(normal);
    // With neither text nor date condition the present list stays. An operator alone is enough to
    // go on: "= " trims to "=", which is not empty.
    if (campo->text().trimmed().isEmpty() && pesquisadata.trimmed().isEmpty()) {
        mostraregistros();
        return;
    }

    Pesquisa p;
    p.base = instrucaobase;
    // value gives an empty string for an index outside the list, including the -1 of an empty
    // field list.
    p.campo = campopesquisa.value(indice).trimmed();
    p.nomecampo = nomecampo;
    p.texto = campo->text();
    p.tipo = condicao->isChecked() ? TipoPesquisa::Condicao
             : exata->isChecked()  ? TipoPesquisa::Exata
             : inicio->isChecked() ? TipoPesquisa::Inicio
                                   : TipoPesquisa::Qualquer;
    p.tipocoluna = indice >= 0 && indice < int(m_tipos.size()) ? tipocoluna(m_tipos[size_t(indice)])
                                                               : TipoColuna::Outro;
    p.operador = operador->currentText();
    p.pesquisadata = pesquisadata;
    p.telefone = movimento == "PESQTELEFONE";
    p.fone = telefone->text();
    p.vendedor = vendedorconsulta;
    p.condicao = condicaoconsulta;
    p.restringeloja = !pesqloja.trimmed().isEmpty();
    p.codloja = geral->codigogeraldaloja;
    p.campoordem2 = campoordem2;
    p.ordemconsulta = ordemconsulta;
    p.nomefantasia =
        parametroligado("PARAM152") && consultaclientes && nomecampo.toUpper() == "NOME";
    // the phone's digits in the words of the engine the list reads from (the server's may be
    // MySQL under a Firebird till); one that cannot be reached fails the search below
    bool mysql = geral->tipobancodedados == 2;
    try {
        if (client_consulta.conexao()) {
            client_consulta.conexao()->conecta();
            mysql = client_consulta.conexao()->ehMySql();
        }
    } catch (const std::exception &) {
    }
    p.firebird = !mysql;
    const InstrucaoPesquisa r = montapesquisa(p);
    // Refused, the list on screen stays open, and the condition and the date are kept for the next
    // attempt, since they are cleared only below.
    if (!r.recusa.isEmpty()) {
        aviso(r.recusa);
        campo->setFocus();
        return;
    }
    // The condition and the date or operator serve one search: each is cleared once a statement
    // has used it, so the next search does not carry it along.
    if (r.usoucondicao) condicaoconsulta.clear();
    if (r.usoupesquisadata) pesquisadata.clear();
    if (r.exata) exata->setChecked(true);
    instru = r.instru;
    // Kept aside for BFILTRARClick, which hands these two out only if the operator takes the whole
    // result as a filter.
    filtroinstru = r.filtroinstru;
    filtrosemorder = r.filtrosemorder;

    // Running.
    client_consulta.close();
    grade->atualiza();
    try {
        // in the dialect of the list's own connection, which may be the server's; the read
        // escapes what the operator typed for its engine
        if (!client_consulta.conexao())
            throw ErroBanco(client_consulta.nome() + QStringLiteral(": sem conexão"));
        // Stored back in instru so that the log in the catch below holds the translated text, not
        // the one montapesquisa gave.
        instru = dialetodaconexao(*client_consulta.conexao(), instru);
        client_consulta.open(instru);
    } catch (const std::exception &e) {
        gravalog(instru);
        erro("Esta consulta contém erro, Verifique o parâmetro correto e tente novamente: " +
             textoerro(e));
        client_consulta.close();
        grade->atualiza();
        poetexto(QString());
        campo->setEnabled(true);
        campo->setFocus();
        return;
    }
    grade->atualiza();
    larguras();

    // Showing the result.
    const bool achou = !client_consulta.isEmpty();
    if (!achou) {
        naoachou();
    } else if (!ligadinamica) {
        // Found by an ordinary search, the rows get the focus so that one can be chosen at once;
        // found while typing, the focus stays in the text so the operator can go on with the word.
        grade->setEnabled(true);
        grade->setFocus();
    } else {
        campo->setFocus();
    }
    movimento.clear();
    telefone->clear();
    if (achou) mostraregistros();
    // Comes last so that it wins over the focus given above, even when nothing was found.
    if (focanagrade) grade->setFocus();
}

// Columns as wide as what they show (within reason), or fitted to the grid when the caller
// asks for it.
void Tfconsulta::larguras()
{
    if (geral && geral->ajustagrade) {
        ajustacolunasgrid3d(*grade);
        return;
    }
    grade->resizeColumnsToContents();
    // Each width gets 12 pixels of slack and is then held between 60 and 360: a fitted width of 40
    // becomes 60, 100 becomes 112, and 400 becomes 360.
    for (int i = 0; i < grade->colunaCount(); ++i)
        grade->setLargura(i, std::clamp(grade->columnWidth(i) + 12, 60, 360));
}

// A click on a column title lists the rows in that column's order, read again from the
// database since the rows not read yet must come in the same order.
void Tfconsulta::ordena(const QString &coluna)
{
    if (!client_consulta.active()) return;
    // Columns are ordered by their position, counted from 1, which also works for computed columns
    // and for names found in two joined tables. A title that is not a column name gives 0 and is
    // ignored.
    const int n = client_consulta.fieldNames().indexOf(coluna) + 1;
    if (n <= 0) return;
    // Takes off only an order by that runs to the end of the text without parentheses or quotes.
    // One inside a subselect is followed by its closing parenthesis and stays. With the second
    // column clicked, "select A, B from T order by A" becomes "select A, B from T order by 2".
    static const QRegularExpression ordemfinal(QStringLiteral("\\s+order\\s+by\\s+[^()']*$"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString sql = client_consulta.sql();
    sql.remove(ordemfinal);
    try {
        client_consulta.open(sql + " order by " + QString::number(n));
    } catch (...) {
        return;
    }
    releituramantendolarguras(*grade);
}

// ---- leaving ----

void Tfconsulta::gradeEnter()
{
    // "SIM" is what makes sai return the current row, so it is set only when there is a row to
    // return.
    if (client_consulta.active() && !client_consulta.isEmpty()) controle_achou = "SIM";
    sai();
}

void Tfconsulta::bsaiClick()
{
    sai();
}

void Tfconsulta::binsereClick()
{
    campoordem2.clear();
    ordemconsulta.clear();
    // "INCLUIR" goes out in the same field that otherwise receives the chosen key, and so is set
    // before leaving.
    if (geral) {
        geral->consultamobille = false;
        geral->resultadoconsulta = "INCLUIR";
    }
    consultaclientes = false;
    sai();
}

void Tfconsulta::BFILTRARClick()
{
    // No text: every row.
    if (campo->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Não há parâmetros para pesquisa! Vou trazer todos os registros"));
        // The "%" stands in for the missing text, since consult does not search with an empty one.
        poetexto(QStringLiteral("%"));
        consult();
    }
    // A filter handed out only when it found rows.
    if (client_consulta.active() && !client_consulta.isEmpty()) {
        // Without rows the two globals stay as FormShow left them, empty, so the caller gets no
        // filter.
        filtroconsulta = filtroinstru;
        filtroconsultasemorder = filtrosemorder;
        controle_achou = "SIM";
    }
    sai();
}

void Tfconsulta::primeiroClick()
{
    grade->setFocus();
    client_consulta.first();
    grade->setLinhaAtual(0);
}

void Tfconsulta::ultimoClick()
{
    grade->setFocus();
    try {
        // The last row is known only once all rows are read. If the reading fails, the message is
        // shown and the cursor goes to the last row that did arrive.
        client_consulta.fetchAll();
    } catch (const std::exception &e) {
        erro("Erro ao abrir a consulta: " + textoerro(e));
    }
    // Refreshing the grid can move its selection and scroll bar; the flag keeps lesobdemanda and
    // the focus handling from acting on that.
    m_pesquisando = true;
    releituramantendolarguras(*grade);
    m_pesquisando = false;
    client_consulta.last();
    grade->setLinhaAtual(client_consulta.recordCount() - 1);
}

void Tfconsulta::sai()
{
    // Closing moves the focus and may call back here; the flag lets only the first call through
    // and silences eventFilter.
    if (m_saindo) return;
    m_saindo = true;
    campoordem2.clear();
    ordemconsulta.clear();
    if (geral) geral->consultamobille = false;
    consultaclientes = false;
    // The key of the row chosen, for the caller.
    bool escolheu = false;
    // The key must be read now, because done goes on to FormClose, which closes the list. If
    // reading it fails, the form ends as rejected, just as when nothing was chosen.
    if (controle_achou == "SIM") {
        try {
            retornoconsulta = client_consulta.field(0).asString();
            if (geral) geral->resultadoconsulta = retornoconsulta;
            escolheu = true;
        } catch (const std::exception &e) {
            erro("Erro ao sair da consulta: " + textoerro(e));
        }
    }
    done(escolheu ? QDialog::Accepted : QDialog::Rejected);
}

void Tfconsulta::done(int resultado)
{
    // QDialog's accept and reject also end in done, so the cleaning up happens on those ways out
    // too, even when sai was not called.
    m_saindo = true;
    FormClose();
    QDialog::done(resultado);
}

void Tfconsulta::FormClose()
{
    // Runs once per form. It takes back what the caller asked for this showing, so that the next
    // lookup does not inherit it, and detaches the grid before closing the list it reads from.
    if (m_fechado) return;
    m_fechado = true;
    camposdaconsulta.clear();
    if (geral) {
        geral->abretelefone = false;
        geral->ajustagrade = false;
        geral->consultamobille = false;
        geral->vetorcampo.fill(QString());
        geral->telapequena = false;
    }
    pesqloja.clear();
    campopadraoconsulta.clear();
    condicaoconsulta.clear();
    campoordem2.clear();
    ordemconsulta.clear();
    vendedorconsulta.clear();
    grade->setDataset(nullptr);
    client_consulta.close();
}

// ---- keys ----

void Tfconsulta::keyPressEvent(QKeyEvent *e)
{
    // Ins does the same as the insert button, and nothing when the caller did not ask for that
    // button.
    if (e->key() == Qt::Key_Insert) {
        if (pnl_botaoinsere->isVisible()) binsereClick();
        return;
    }
    // The grid chose the row itself; anywhere else Enter goes on to the next field.
    if (!teclaconsulta(*this, e, {grade})) QDialog::keyPressEvent(e);
}

void Tfconsulta::keyReleaseEvent(QKeyEvent *e)
{
    if (!escsolto(e)) QDialog::keyReleaseEvent(e);
}

bool Tfconsulta::escsolto(QKeyEvent *e)
{
    // Holding the key down sends repeated releases, which are ignored so that only letting it go
    // leaves the form. escconsulta must come before sai, as it settles controle_achou, by which
    // sai decides whether a key is returned.
    if (e->key() != Qt::Key_Escape || e->isAutoRepeat() || m_saindo) return false;
    escconsulta(focusWidget(), listadecampos, grade, controle_achou);
    sai();
    return true;
}

void Tfconsulta::closeEvent(QCloseEvent *e)
{
    // sai and done set m_saindo first, so a close that comes from elsewhere is refused.
    if (!m_saindo) {
        e->ignore(); // Alt+F4
        return;
    }
    QDialog::closeEvent(e);
}

// ---- the protocol ----

Tfconsulta &criaconsulta()
{
    // A form that already exists is returned as it is, so a caller can set its title and options
    // first and then have mostraconsulta show that same form.
    if (!fconsulta) fconsulta = new Tfconsulta;
    return *fconsulta;
}

int mostraconsulta()
{
    // The pointer turns null if the form is destroyed while it is being shown, and deleting null
    // does nothing. The result is worked out before the guard frees the form.
    QPointer<Tfconsulta> form = &criaconsulta();
    // Freed even when it could not be shown, so that the next lookup starts anew.
    const auto libera = qScopeGuard([&form] { delete form.data(); });
    return mostramodal(*form);
}

bool abreconsulta(const QString &inicial,
                  const QString &base,
                  const QString &tabela,
                  const QString &caption)
{
    // True means that the form was shown and closed, not that a row was chosen; the choice itself
    // is in retornoconsulta. The globals and the form's options are set before it is shown, since
    // showing it is what opens the start query.
    try {
        instrucaoconsulta = inicial;
        instrucaobase = base;
        Tfconsulta &f = criaconsulta();
        if (tabela.toUpper() == "CLIENTES") f.consultaclientes = true;
        f.titulo->setText(caption);
        mostraconsulta();
        return true;
    } catch (const std::exception &e) {
        mensagem("ERRO", "Erro ao tentar exibir o formulário de consulta: " + textoerro(e), "ERRO",
                 310);
        return false;
    }
}

void escconsulta(const QWidget *foco,
                 const QWidget *lista,
                 const QWidget *grade,
                 QString &controle_achou)
{
    // Esc on the field list gives up the lookup and empties the returned key, while on the grid it
    // only clears the mark, which also means no choice. From another field controle_achou stays as
    // it was.
    if (foco == lista) {
        descartateclas();
        controle_achou = QStringLiteral("NAO");
        retornoconsulta.clear();
    } else if (foco == grade) {
        controle_achou.clear();
    }
}

// ---- lists read in row sets ----

void releituramantendolarguras(TEvDBGrid3D &grade)
{
    // Widths are saved by position and put back up to the smaller column count: with 5 columns
    // before and 3 after, the first 3 get their old width.
    std::vector<int> antes;
    for (int i = 0; i < grade.colunaCount(); ++i)
        antes.push_back(grade.largura(i));
    grade.atualiza();
    for (int i = 0; i < grade.colunaCount() && i < int(antes.size()); ++i)
        grade.setLargura(i, antes[size_t(i)]);
}

// Fetches the next set of rows when the operator nears the end of those already read. Both objects
// are held by reference: the connections end with the grid, so the dataset has to live at least as
// long as the grid. livre may be empty, which means always free.
void lesobdemanda(TEvDBGrid3D &grade, Dataset &dados, std::function<bool()> livre)
{
    // The grid moving its selection while it shows the new rows must not read again.
    auto lendo = std::make_shared<bool>(false);
    // This function is copied into both connections below; the flag is shared through a pointer so
    // that a reading started by one is seen by the other.
    auto buscamais = [&grade, &dados, livre = std::move(livre), lendo] {
        if (*lendo || (livre && !livre()) || !dados.active() || dados.sourceEof()) return;
        QScrollBar *barra = grade.verticalScrollBar();
        const int posicao = barra->value();
        try {
            if (dados.fetchNext() == 0) return;
        } catch (const std::exception &e) {
            erro("Erro ao abrir a consulta: " + textoerro(e));
            return;
        }
        *lendo = true;
        releituramantendolarguras(grade);
        // Puts the list back where the operator was after the refresh. It is done before the flag
        // is cleared, so the bar's movement does not ask for yet another set.
        barra->setValue(posicao);
        *lendo = false;
    };
    QObject::connect(grade.verticalScrollBar(), &QScrollBar::valueChanged, &grade,
                     [&grade, buscamais](int valor) {
                         if (valor >= grade.verticalScrollBar()->maximum()) buscamais();
                     });
    QObject::connect(grade.selectionModel(), &QItemSelectionModel::currentRowChanged, &grade,
                     [&dados, buscamais](const QModelIndex &atual) {
                         // Covers the keyboard, and lists too short to have a scroll bar: with 100
                         // rows read, moving to the last one, index 99, asks for more.
                         if (atual.isValid() && atual.row() + 1 >= dados.recordCount()) buscamais();
                     });
}

void mostracontagem(Dataset &dados, QLabel &rotulo, const QString &contagem)
{
    // A closed or empty list leaves the label as it was.
    if (!dados.active() || dados.isEmpty()) return;
    const QString lidas = QString::number(dados.recordCount());
    if (dados.sourceEof()) {
        rotulo.setText("Nº de registros: " + lidas);
        return;
    }
    // A list still being read shows its first rows at once; the database counts the rest on a
    // connection of its own, in a thread of its own, so that the operator's keys never wait
    // for the count of a large table.
    rotulo.setText("Nº de registros: mais de " + lidas);
    TConexao *conexao = dados.conexao();
    if (!conexao) return;
    QString origem;
    try {
        // The connection's name is taken here, in the calling thread, because a Qt connection may
        // be used only in the thread that made it; the worker gets just the name to clone from.
        origem = conexao->nomeqt();
    } catch (...) {
        return;
    }
    const QString sql = dados.sql();
    // the count is a read of the program's as the list is: its literals as the engine takes them
    const QString conta = textodeleitura(
        *conexao, contagem.isEmpty() ? "select count(*) from (" + sql + ") contagem" : contagem);
    const QPointer<QLabel> alvo(&rotulo);
    Dataset *lista = &dados;
    QThreadPool::globalInstance()->start([alvo, lista, origem, sql, conta] {
        // The thread id makes the name unique among the counts running at the same time, since a
        // pool thread runs one of them at a time.
        const QString nome = origem + QStringLiteral("-contagem-") +
                             QString::number(quintptr(QThread::currentThreadId()));
        qint64 total = -1;
        {
            // This block ends the life of the query and of the connection object before
            // removeDatabase, which requires that nobody still holds the connection.
            QSqlDatabase banco = QSqlDatabase::cloneDatabase(origem, nome);
            // the list's text counted as it was read: in a session set as the list's own
            // connection's (one statement per call, its texts and backslashes read alike)
            if (banco.open() && preparasessao(banco).isEmpty()) {
                QSqlQuery q(banco);
                q.setForwardOnly(true);
                if (q.exec(conta) && q.next()) total = q.value(0).toLongLong();
                q.finish();
                banco.close();
            }
        }
        QSqlDatabase::removeDatabase(nome);
        if (total < 0) return; // the count stays "more than" what was read
        // The label lives in the same form as the list: while it stands, so does the list.
        QMetaObject::invokeMethod(
            qApp,
            [alvo, lista, sql, total] {
                // The label is tested first, because only while it exists may the list be touched.
                // A list closed or searched again in the meantime has another state or text, and
                // the late count is dropped.
                if (!alvo || !lista->active() || lista->sql() != sql) return;
                alvo->setText("Nº de registros: " + QString::number(total));
            },
            Qt::QueuedConnection);
    });
}

// A window that stays open beside the screen: a child of the screen, so that it takes the
// keys while the screen is modal, and freed when it closes. Closed, it hands the keys back to
// the screen, whose activation takes the choice, whatever the window manager does.
void mostrasemesperar(QDialog &janela)
{
    // The window deletes itself after closing, so it must have been created with new. The screen
    // is the context of the second connection, which therefore does nothing if the screen is gone
    // by then.
    QObject::connect(&janela, &QDialog::finished, &janela, &QObject::deleteLater);
    if (QWidget *tela = janela.parentWidget())
        QObject::connect(
            &janela, &QDialog::finished, tela, [tela] { tela->activateWindow(); },
            Qt::QueuedConnection);
    janela.show();
    janela.raise();
    janela.activateWindow();
}

// A new common lookup for the screen: one still open is left to close by itself.
Tfconsulta &novaconsulta(QWidget *tela)
{
    // A hidden form is deleted here, and its destructor nulls fconsulta. A visible one loses only
    // its place in fconsulta. The new form belongs to the screen given, which frees it at the
    // latest with itself.
    if (fconsulta && !fconsulta->isVisible()) delete fconsulta;
    fconsulta = new Tfconsulta(tela);
    return *fconsulta;
}
