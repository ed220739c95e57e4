/*
 * Builds and runs the form for the grupos table and can push a group's tax settings onto its
 * products. A group comes in through FormActivate, after a lookup has left its tag in movimentacao
 * and its key in retornoconsulta, or through navega; either way the edits are filled first, then
 * the photo and the CST combos are set from them. bsalvarClick writes the edits back, with
 * movbanco marking an insertion. The two buttons for products go through autorizaalteracao before
 * they update produtos by group number. The photo is stored apart, and the row keeps just its
 * link.
 */
#include "ugrupos.h"

#include "catalogue/dadosform.h"
#include "catalogue/imagens.h"
#include "core/cadastro.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/numeracao.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "payments/unitintegra.h"
#include "saledialogs/consultaproduto.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

Tfgrupos *fgrupos = nullptr;

namespace {

QFormLayout *formulario(QWidget *w)
{
    return static_cast<QFormLayout *>(w->layout());
}

// The look-ups of the fiscal codes: each opens on a code no row has (an empty list to search
// from) and hands the key chosen to its edit.
struct Busca
{
    const char *tag;     // the pending action while the lookup is out
    const char *campo;   // the edit the key goes to
    const char *botao;   // the button beside it
    const char *inicial; // completed with a code that matches no row
    const char *base;
    const char *ordem2;
    const char *padrao;
};

// The constructor picks these by position: 0 and 1 for the two CFOP fields, 2 for NCM, 3 for CEST,
// so a new entry belongs at the end. Each inicial stops at the equals sign because consultafiscal
// adds the value.
const Busca buscas[] = {
    {"CFOPDENTROESTADO", "tcfopdentroestado", "bcfopdentroestado",
     "select * FROM CFOP where cfop=", "select * FROM CFOP", "", ""},
    {"CFOPFORAESTADO", "tcfopforaestado", "bcfopforaestado",
     "select * FROM CFOP where cfop=", "select * FROM CFOP", "", ""},
    {"CONSULTANCM", "tcodigoncm", "bcodigoncm",
     "select codncm,nome,aliqnac,aliqimp,aliqestadual,aliqmunicipal FROM NCM where CODNCM=",
     "select codncm,nome,aliqnac,aliqimp,aliqestadual,aliqmunicipal FROM NCM ", "NCM", ""},
    {"CONSULTA_CEST", "tcodigocest", "bcodigocest",
     "select CEST,NCM,DESCRICAO FROM TABCEST where CEST=",
     "select CEST,NCM,DESCRICAO FROM TABCEST ", "", "DESCRICAO"},
};

// A null result is normal: the tag GRUPOS and an empty movimentacao have no entry here, and
// FormActivate relies on that to tell a fiscal lookup from a group lookup.
const Busca *buscapelatag(const QString &tag)
{
    for (const Busca &b : buscas)
        if (tag == QLatin1String(b.tag)) return &b;
    return nullptr;
}

} // namespace

Tfgrupos::Tfgrupos(QWidget *parent)
    : TfAuxiliar(
          parent, QStringLiteral("Grupos/categorias"), reinterpret_cast<TfAuxiliar **>(&fgrupos))
    , sqldiversos(geral ? &geral->conexao : nullptr, QStringLiteral("sqldiversos"))
{
    setWindowTitle(QStringLiteral("Cadastro de Grupos de Mercadorias/Serviços"));
    campo("tcodigo", QStringLiteral("Código:"), 5, false);
    campo("tgrupo", QStringLiteral("Grupo:"), 3, false);
    // The column holds 40 letters.
    campo("tnome_grupo", QStringLiteral("Nome:"), 40, true);
    numero("tcomissao", QStringLiteral("Comissão:"), 2, 6);
    numero("tmargemminima", QStringLiteral("Margem de lucro mínimo:"), 2, 6);
    campo("tmensagemnf", QStringLiteral("Mensagem na nota:"), 200, false);
    TEvNumEdit *pecas =
        numero("tnumpecaspromocao", QStringLiteral("Promoção a partir de (peças):"), 0);
    pecas->setCodigo(3);
    TEvNumEdit *valor = numero("tvalorpromocao", QStringLiteral("ou do valor:"), 2, 6);
    campo("tcaminhoimpressaomesa", QStringLiteral("Impressão da produção:"), 100, false);
    auto *modelo = new QComboBox(m_campos);
    modelo->setObjectName("tmodeloimpressora");
    modelo->addItems({QString(), "ppTexto", "ppEscPosEpson", "ppEscBematech", "ppEscDaruma",
                      "ppEscVox", "ppEscDiebold", "ppEscEpsonP2", "ppCustomPos", "ppEscPosStar",
                      "ppEscZliang", "ppEscGPrinter"});
    formulario(m_campos)->addRow(QStringLiteral("Modelo da impressora:"), modelo);
    auto *envia = new QComboBox(m_campos);
    envia->setObjectName("tenviaparacatalogo");
    envia->addItems({QStringLiteral("SIM"), QStringLiteral("NAO")});
    formulario(m_campos)->addRow(QStringLiteral("Envia p/Catálogo"), envia);
    // Hidden, yet needed: it carries the photo's link between the row and buscafotos,
    // carregaimagem and Panel9Click, and a save writes back what it holds.
    campo("tlinkfoto1", QString(), 150, false)->setVisible(false);

    const auto combusca = [this](const Busca &b, const char *rotulo, int tamanho) {
        TSpeedButton *botao =
            campocombusca(m_campos, QString::fromLatin1(b.campo), QString::fromUtf8(rotulo),
                          tamanho, QString::fromLatin1(b.botao));
        const QString tag = QString::fromLatin1(b.tag);
        connect(botao, &QPushButton::clicked, this, [this, tag] { consultafiscal(tag); });
        return edit(QString::fromLatin1(b.campo));
    };
    QLineEdit *cfop1 = combusca(buscas[0], "CFOP dentro do estado:", 5);
    nomecfopdentroestado = new QLabel(m_campos);
    formulario(m_campos)->addRow(QString(), nomecfopdentroestado);
    QLineEdit *cfop2 = combusca(buscas[1], "CFOP fora do estado:", 5);
    nomecfopforaestado = new QLabel(m_campos);
    formulario(m_campos)->addRow(QString(), nomecfopforaestado);

    // Each CST combo mirrors its hidden edit, which is what the row keeps.
    const auto combo = [this](const char *nome, const char *rotulo, const QStringList &itens,
                              const char *oculto, int tamanho) {
        auto *c = new QComboBox(m_campos);
        c->setObjectName(QString::fromLatin1(nome));
        c->addItems(itens);
        // Done before the signal is connected, so neither filling the list nor this reset writes
        // to the hidden edit.
        c->setCurrentIndex(-1);
        formulario(m_campos)->addRow(QString::fromUtf8(rotulo), c);
        QLineEdit *e = campo(QString::fromLatin1(oculto), QString(), 3, false);
        e->setVisible(false);
        // An ICMS entry starting with 060 puts 060 in its edit; a PIS entry starting with 01 puts
        // 01, as tamanho is 3 for ICMS and 2 for the others. posicionacombos compares with the
        // same lengths, so the two must change together.
        connect(c, &QComboBox::currentIndexChanged, this,
                [c, e, tamanho] { e->setText(c->currentText().left(tamanho)); });
        return c;
    };
    // A crt of 2 in clientlojas selects the list icms2; another value, or no geral, gives icms. It
    // is read once, while the form is built, so a change shows only in a new form.
    const QString crt =
        geral ? parametro(geral->clientlojas, QStringLiteral("crt")).trimmed() : QString();
    csticms =
        combo("csticms", "CST ICMS:", listaproduto(crt == QLatin1String("2") ? "icms2" : "icms"),
              "tcsticms", 3);
    numero("taliquotaicms", QStringLiteral("Alíquota ICMS:"), 2, 6);
    numero("taliquotacredito", QStringLiteral("Alíquota crédito:"), 2, 6);
    cstpis = combo("cstpis", "CST PIS:", listaproduto("pis"), "tcstpis", 2);
    numero("taliquotapis", QStringLiteral("Alíquota PIS:"), 2);
    cstcofins = combo("cstcofins", "CST COFINS:", listaproduto("cofins"), "tcstcofins", 2);
    numero("taliquotacofins", QStringLiteral("Alíquota COFINS:"), 2);
    cstipi = combo("cstipi", "CST IPI:", listaproduto("ipi"), "tcstipi", 2);
    numero("taliquotaipi", QStringLiteral("Alíquota IPI:"), 2)
        ->setToolTip(QStringLiteral("Calculado na entrada das mercadorias"));
    numero("taliquotapauta", QStringLiteral("Alíquota pauta:"), 2, 6);
    numero("taliquotamva", QStringLiteral("MVA:"), 2, 6);
    QLineEdit *ncm = combusca(buscas[2], "NCM:", 10);
    nomecodigoncm = new QLabel(m_campos);
    formulario(m_campos)->addRow(QString(), nomecodigoncm);
    QLineEdit *cest = combusca(buscas[3], "CEST:", 7);
    nomecest = new QLabel(m_campos);
    formulario(m_campos)->addRow(QString(), nomecest);

    auto *caixafoto = new QGroupBox(QStringLiteral("Foto do grupo"), m_campos);
    caixafoto->setObjectName("pnl_foto");
    auto *lf = new QHBoxLayout(caixafoto);
    foto1 = new QLabel(caixafoto);
    foto1->setObjectName("foto1");
    foto1->setFixedSize(160, 160);
    foto1->setAlignment(Qt::AlignCenter);
    foto1->setFrameShape(QFrame::Box);
    Panel11 = new TSpeedButton(QStringLiteral("X"), caixafoto);
    Panel11->setObjectName("Panel11");
    Panel11->setToolTip(QStringLiteral("Carrega imagem"));
    Panel9 = new TSpeedButton(QStringLiteral("3"), caixafoto);
    Panel9->setObjectName("Panel9");
    Panel9->setToolTip(QStringLiteral("Apaga imagem"));
    lf->addWidget(foto1);
    lf->addWidget(Panel11, 0, Qt::AlignTop);
    lf->addWidget(Panel9, 0, Qt::AlignTop);
    lf->addStretch();
    formulario(m_campos)->addRow(caixafoto);
    connect(Panel11, &QPushButton::clicked, this, [this] { Panel11Click(); });
    connect(Panel9, &QPushButton::clicked, this, [this] { Panel9Click(); });

    balteraprodutos =
        new TSpeedButton(QStringLiteral("Alterar Tributações dos produtos associados"), m_campos);
    balterancm =
        new TSpeedButton(QStringLiteral("Alterar NCM e CEST dos produtos associados"), m_campos);
    formulario(m_campos)->addRow(balteraprodutos, balterancm);
    connect(balteraprodutos, &QPushButton::clicked, this, [this] { balteraprodutosClick(); });
    connect(balterancm, &QPushButton::clicked, this, [this] { balterancmClick(); });
    termina();
    direitos();

    // eventFilter sorts these by object name: the four codes are looked up when left, the two
    // promotion fields save the group.
    for (QWidget *w : {static_cast<QWidget *>(cfop1), static_cast<QWidget *>(cfop2),
                       static_cast<QWidget *>(ncm), static_cast<QWidget *>(cest),
                       static_cast<QWidget *>(pecas), static_cast<QWidget *>(valor)})
        w->installEventFilter(this);

    // Columns older databases lack; a refusal here (the column is there) is not shown. The
    // two the stations' forms read go to them whatever this database answered: a station
    // may lack a column this one has had for long.
    if (geral) {
        (void)gravabanco(QStringLiteral("ALTER TABLE grupos add linkfoto1 varchar(150)"));
        for (const QString &coluna :
             {QStringLiteral("alter table grupos add valorpromocao double precision"),
              QStringLiteral("alter table grupos add modeloimpressora varchar(30)")}) {
            (void)gravabanco(coluna);
            exportaestacoes(coluna);
        }
    }
}

Tfgrupos::~Tfgrupos()
{
    if (geral) geral->clientgrupos.close();
}

// Without geral the three rights read as missing and the buttons stay off. Called from the
// constructor and again at each showing, so a change of rights in clientparam takes hold the next
// time the form is shown. The right to search, ACESSO2_4, is tested in consulta.
void Tfgrupos::direitos()
{
    const auto tem = [](const char *d) {
        return geral && parametroligado(geral->clientparam, QString::fromLatin1(d));
    };
    binserir->setEnabled(tem("ACESSO2_1"));
    bsalvar->setEnabled(tem("ACESSO2_2"));
    bexcluir->setEnabled(tem("ACESSO2_3"));
}

// The emptied retornoconsulta keeps FormActivate from loading a key left over from an earlier
// showing.
void Tfgrupos::showEvent(QShowEvent *e)
{
    direitos();
    retornoconsulta.clear();
    TfAuxiliar::showEvent(e);
}

void Tfgrupos::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) return;
    TfAuxiliar::keyPressEvent(e);
}

bool Tfgrupos::eventFilter(QObject *objeto, QEvent *evento)
{
    // Leaving a field, not the window: a lookup or a message opening over the form leaves
    // the field as it was.
    const auto razao = evento->type() == QEvent::FocusOut
                           ? static_cast<QFocusEvent *>(evento)->reason()
                           : Qt::OtherFocusReason;
    // Without these two exceptions, a message box opened by tcfopExit could take focus from the
    // next field and set off that field's check or save too.
    if (evento->type() == QEvent::FocusOut && razao != Qt::ActiveWindowFocusReason &&
        razao != Qt::PopupFocusReason) {
        const QString nome = objeto->objectName();
        if ((nome == "tnumpecaspromocao" || nome == "tvalorpromocao") && bsalvar->isEnabled())
            bsalvarClick();
        else if (auto *e = qobject_cast<QLineEdit *>(objeto))
            saidecodigo(e);
    }
    return TfAuxiliar::eventFilter(objeto, evento);
}

// Applies the result of a lookup. movimentacao decides the branch: a tag from buscas sends the key
// to its edit, GRUPOS loads the whole group, and anything else only locks the two code fields.
// Both strings are emptied at the end so the next activation does not repeat the work.
void Tfgrupos::FormActivate()
{
    if (!pegaresultado(QStringLiteral("GRUPOS"))) return;
    // A fiscal code chosen in its lookup: into its edit, which checks it as when the operator
    // leaves it.
    if (const Busca *b = buscapelatag(movimentacao); b && !retornoconsulta.isEmpty()) {
        QLineEdit *e = edit(QString::fromLatin1(b->campo));
        e->setText(retornoconsulta);
        e->setFocus();
        saidecodigo(e);
    }
    if (geral && movimentacao == "GRUPOS" && !retornoconsulta.trimmed().isEmpty()) {
        mostranavegacao();
        resultadoconsulta(geral->clientgrupos, QStringLiteral("grupos"), QStringLiteral("codigo"),
                          false, *this, filtroconsulta, retornoconsulta.trimmed());
        edit("tcodigo")->setEnabled(false);
        edit("tgrupo")->setEnabled(false);
        // carregacampos has to come before buscafotos and posicionacombos: the photo is found from
        // tlinkfoto1 and the combos from the hidden CST edits, which are filled here.
        carregacampos(geral->clientgrupos, *this);
        buscafotos();
        edit("tnome_grupo")->setFocus();
        posicionacombos();
    }
    edit("tcodigo")->setEnabled(false);
    edit("tgrupo")->setEnabled(false);
    retornoconsulta.clear();
    movimentacao.clear();
}

// The reverse of the handlers set up in the constructor: finds for each hidden edit the first
// entry that begins with its code. With 01 in tcstpis, the first PIS entry starting with 01 is
// selected. A blank code, or one that no entry has, leaves the combo at -1.
void Tfgrupos::posicionacombos()
{
    const std::pair<QComboBox *, const char *> pares[] = {
        {csticms, "tcsticms"}, {cstpis, "tcstpis"}, {cstcofins, "tcstcofins"}, {cstipi, "tcstipi"}};
    for (const auto &[c, oculto] : pares) {
        const int tamanho = c == csticms ? 3 : 2;
        const QString codigo = edit(oculto)->text().left(tamanho);
        int achou = -1;
        for (int i = 0; i < c->count() && !codigo.isEmpty(); ++i)
            if (c->itemText(i).left(tamanho) == codigo) {
                achou = i;
                break;
            }
        // With the signal on, index -1 would give an empty text and the handler would wipe the
        // code out of the hidden edit; blocked, a code missing from the list stays in the edit.
        const QSignalBlocker bloqueio(c);
        c->setCurrentIndex(achou);
    }
}

// A group gets two numbers. codigo, from GEN_GRUPOS_ID, is the key that saves and deletions go by;
// grupo is the number the products refer to, as the updates of produtos show. Insert is refused
// while another insertion is open.
void Tfgrupos::binserirClick()
{
    if (movbanco == "I") {
        erro(QStringLiteral("Você já está usando o modo inclusão\r"));
        return;
    }
    stringlobal.clear();
    foto1->clear();
    estadocampos("H", *this);
    estadocampos("L", *this);
    movbanco = QStringLiteral("I");
    try {
        cod = Pgenerator(QStringLiteral("GEN_GRUPOS_ID"));
        if (cod <= 0) throw std::runtime_error("GEN_GRUPOS_ID");
        edit("tcodigo")->setText(QString::number(cod));
        edit("tcodigo")->setEnabled(false);
        sqldiversos.close();
        // With groups 1, 2 and 7 this proposes 8, and on an empty table coalesce makes it 1.
        // Reading the maximum reserves nothing, which is why bsalvarClick checks the number once
        // more.
        sqldiversos.open(QStringLiteral("select coalesce(max(grupo),0)+1 as grupo from grupos"));
        edit("tgrupo")->setText(QString::number(sqldiversos.field(0).asInteger()));
    } catch (const std::exception &e) {
        erro("Erro ao incluir registro. " + textoerro(e));
    }
    edit("tnome_grupo")->setFocus();
}

// Needs a group number other than 0; text that is no number counts as 0 and is refused too. An
// insertion is checked for a number already taken; a change is not, because the group's own row
// would match.
void Tfgrupos::bsalvarClick()
{
    QLineEdit *tcodigo = edit("tcodigo");
    QLineEdit *tgrupo = edit("tgrupo");
    const int grupo = tgrupo->text().trimmed().toInt();
    if (grupo == 0) {
        erro(QStringLiteral("Grupo obrigatório"));
        return;
    }
    if (movbanco == "I" && tcodigo->text().toInt() > 0) {
        estadocampos("H", *this);
        tcodigo->setEnabled(false);
        tgrupo->setEnabled(false);
        try {
            Dataset &g = geral->clientgrupos;
            g.close();
            g.open("select * from grupos where grupo=" + QString::number(grupo));
            // The field, otherwise locked, is emptied and opened for another number. movbanco
            // stays I, so the next save is checked again.
            if (!g.isEmpty()) {
                erro(QStringLiteral("Este grupo já existe, use outro código"));
                tgrupo->clear();
                tgrupo->setEnabled(true);
                tgrupo->setFocus();
                return;
            }
        } catch (const std::exception &e) {
            erro(textoerro(e));
            return;
        }
    }
    gravaregistro(QStringLiteral("grupos"), *this, QStringLiteral("codigo"), false, false, true,
                  QString(), false, true, tcodigo->text());
    retornoconsulta = tcodigo->text();
    FormActivate();
    movimentacao = QStringLiteral(" ");
    movbanco.clear();
}

// Nothing changes when apagaregistro reports no deletion. Otherwise the set is refreshed and the
// form moved; a tcodigo of 0 afterwards is read as no group left to show.
void Tfgrupos::bexcluirClick()
{
    if (!apagaregistro(QStringLiteral("grupos"), QStringLiteral("codigo"), edit("tcodigo")->text(),
                       true))
        return;
    acaotabela(geral->clientgrupos, "REFRESH");
    navega(3);
    if (edit("tcodigo")->text().toInt() == 0) estadocampos("D", *this);
    movbanco.clear();
}

void Tfgrupos::bvoltarClick()
{
    if (geral) geral->clientgrupos.close();
    TfAuxiliar::bvoltarClick();
}

// atualizaform comes first because the other two read the edits it fills.
void Tfgrupos::navega(int movimento)
{
    atualizaform(geral->clientgrupos, *this, movimento);
    buscafotos();
    posicionacombos();
}

// Stops before opening anything when the right ACESSO2_4 is off. The tag is set ahead of the
// lookup; if the operator chose nothing it is dropped, and FormActivate then loads no group.
void Tfgrupos::consulta()
{
    if (!geral || !parametroligado(geral->clientparam, QStringLiteral("ACESSO2_4"))) {
        erro(QStringLiteral("Você não tem permissão para consultar"));
        return;
    }
    movimentacao = QStringLiteral("GRUPOS");
    abreconsulta(QStringLiteral("select codigo,grupo,nome_grupo from GRUPOS order by codigo"),
                 QStringLiteral("select codigo,grupo,nome_grupo from GRUPOS"),
                 QStringLiteral("GRUPOS"), QStringLiteral("Consulta grupos cadastrados"));
    geral->resultadoconsulta.clear();
    if (retornoconsulta.trimmed().isEmpty()) movimentacao.clear();
    FormActivate();
}

// For a CFOP field the opening query becomes select * FROM CFOP where cfop='X', which finds
// nothing, and base is passed along without a condition. The two settings are assigned on every
// call, blank values too, so the NCM and CEST lookups leave nothing behind for the next one.
void Tfgrupos::consultafiscal(const QString &tag)
{
    const Busca *b = buscapelatag(tag);
    if (!b) return;
    campoordem2 = QString::fromLatin1(b->ordem2);
    campopadraoconsulta = QString::fromLatin1(b->padrao);
    consultapropria(QString::fromLatin1(b->inicial) + quoted(QStringLiteral("X")),
                    QString::fromLatin1(b->base), tag,
                    QStringLiteral("Erro ao tentar exibir o formulário de Consultas!!"));
}

// Shared by eventFilter and FormActivate, so a code typed and a code chosen get the same check.
// Names not listed are ignored.
void Tfgrupos::saidecodigo(QLineEdit *e)
{
    const QString nome = e->objectName();
    if (nome == "tcfopdentroestado")
        tcfopExit(e, nomecfopdentroestado);
    else if (nome == "tcfopforaestado")
        tcfopExit(e, nomecfopforaestado);
    else if (nome == "tcodigoncm")
        tcodigoncmExit();
    else if (nome == "tcodigocest")
        tcodigocestExit();
}

// Brings the code to the form the query looks for, a dot after the first digit: 5102 becomes
// 5.102, and 5.102 comes out unchanged, so a second check does no harm. The edit is rewritten only
// when the code exists; an unknown one puts the cursor back in the field.
bool Tfgrupos::tcfopExit(QLineEdit *cfop, QLabel *nome)
{
    nome->clear();
    const QString t = cfop->text().trimmed();
    const QString normal = t.left(1) + "." + t.right(3);
    try {
        Dataset &d = geral->sqldiversos;
        d.close();
        d.open("Select descricao from CFOP where cfop=" + quoted(normal));
        if (d.isEmpty()) {
            erro(QStringLiteral("Cfop não encontrado"));
            cfop->setFocus();
            return false;
        }
        cfop->setText(normal);
        nome->setText(d.fieldByName("descricao").asString());
        return true;
    } catch (const std::exception &e) {
        erro(textoerro(e));
        return false;
    }
}

// An unknown code is reported, but unlike tcfopExit this does not send the cursor back.
void Tfgrupos::tcodigoncmExit()
{
    nomecodigoncm->clear();
    try {
        Dataset &d = geral->sqldiversos;
        d.close();
        d.open("Select nome from ncm where codncm=" + quoted(edit("tcodigoncm")->text()));
        if (d.isEmpty())
            erro(QStringLiteral("ncm não encontrado"));
        else
            nomecodigoncm->setText(d.fieldByName("nome").asString());
    } catch (const std::exception &e) {
        erro(textoerro(e));
    }
}

// A blank CEST is accepted and an unknown one passes without a message; the label, emptied first,
// then stays empty.
void Tfgrupos::tcodigocestExit()
{
    nomecest->clear();
    const QString cest = edit("tcodigocest")->text().trimmed();
    if (cest.isEmpty()) return;
    try {
        sqldiversos.close();
        sqldiversos.open("Select descricao,ncm from tabcest where cest=" +
                         quoted(edit("tcodigocest")->text()));
        if (!sqldiversos.isEmpty())
            nomecest->setText(sqldiversos.fieldByName("descricao").asString());
    } catch (const std::exception &e) {
        erro(textoerro(e));
    }
}

// The gate both product buttons pass. The group is saved before the manager is asked, so a refusal
// afterwards does not undo that save; it only spares the products. The final question comes last,
// and its answer is the result.
bool Tfgrupos::autorizaalteracao()
{
    if (edit("tgrupo")->text().trimmed().toInt() == 0) {
        erro(QStringLiteral("Grupo obrigatório"));
        return false;
    }
    bsalvarClick();
    if (!validagerente(QStringLiteral("alterar os produtos do grupo"))) {
        erro(QStringLiteral("Operação não valida! Esta operação é valida somente para usuários "
                            "com títulos de Gerentes ou executivos, A Senha pode estar inválida "
                            "ou a operação de validação foi cancelada"));
        return false;
    }
    return confirma(QStringLiteral("Confirma a alteração dos produtos desse grupo ?"), 310);
}

// Writes the tax fields as they stand on the form to the products whose grupo matches, replacing
// what they had. toInt lets only a number into the where clause; texts go through quoted and
// numbers through valorsql. When the update fails, the method ends with no trail line.
void Tfgrupos::balteraprodutosClick()
{
    if (!autorizaalteracao()) return;
    const QString grupo = QString::number(edit("tgrupo")->text().trimmed().toInt());
    const auto texto = [this](const char *n) { return quoted(edit(n)->text()); };
    const auto valor = [this](const char *n) { return valorsql(num(n)->value()); };
    const QString comando =
        "update produtos set cfop=" + texto("tcfopdentroestado") +
        ",cfopforaestado=" + texto("tcfopforaestado") +
        ",situacao_tributaria=" + texto("tcsticms") + ",icms_saida=" + valor("taliquotaicms") +
        ",aliquotacredito=" + valor("taliquotacredito") + ",pis=" + texto("tcstpis") +
        ",perpis=" + valor("taliquotapis") + ",cofins=" + texto("tcstcofins") +
        ",percofins=" + valor("taliquotacofins") + ",situacao_tributariaipi=" + texto("tcstipi") +
        ",ipi=" + valor("taliquotaipi") + ",mvasubstituicao=" + valor("taliquotamva") +
        " where grupo=" + grupo;
    if (!gravaeexporta(comando)) {
        erro("Ocorreu um erro na gravação deste registro: " + ultimafalhagravacao());
        return;
    }
    // The trail records what the operator saw, so it takes the text of the edit, not the value put
    // in the SQL. A name that finds no line edit gives an empty string.
    const auto mostra = [this](const char *n) {
        QWidget *w = findChild<QWidget *>(QString::fromLatin1(n));
        if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
        return QString();
    };
    // The action stands without it: a trail line refused is in the error log.
    (void)gravaauditoria(
        "Usuário: " + geral->autorizadopor + " alterou tributação dos produtos do grupo " + grupo +
        " cfop=" + mostra("tcfopdentroestado") + " cfop fora estado=" + mostra("tcfopforaestado") +
        " cst ICMS=" + mostra("tcsticms") + " Aliq ICMS=" + mostra("taliquotaicms") +
        " Aliq crédito=" + mostra("taliquotacredito") + " cst PIS=" + mostra("tcstpis") +
        " Aliq PIS=" + mostra("taliquotapis") + " cst COFINS=" + mostra("tcstcofins") +
        " Aliq COFINS=" + mostra("taliquotacofins") + " cst IPI=" + mostra("tcstipi") +
        " Aliq IPI=" + mostra("taliquotaipi") + " Aliq pauta=" + mostra("taliquotapauta") +
        " Aliq MVA=" + mostra("taliquotamva"));
    mensagem(QString(), QStringLiteral("dados atualizados com sucesso"), QStringLiteral("SUCESSO"));
}

// NCM and CEST are two separate updates: a blank field leaves that code on the products untouched,
// and the failure of one does not hold back the other. Each trail line is written only if its
// update succeeded.
void Tfgrupos::balterancmClick()
{
    if (!autorizaalteracao()) return;
    const QString grupo = QString::number(edit("tgrupo")->text().trimmed().toInt());
    const QString ncm = edit("tcodigoncm")->text();
    const QString cest = edit("tcodigocest")->text();
    if (!ncm.trimmed().isEmpty() && gravaeexporta("update produtos set codigoncm=" + quoted(ncm) +
                                                  " where grupo=" + grupo + ";"))
        // The action stands without it: a trail line refused is in the error log.
        (void)gravaauditoria("Usuário: " + geral->autorizadopor +
                             " alterou Código do NCM dos produtos do grupo " + grupo +
                             "  codigoncm=" + quoted(ncm));
    if (!cest.trimmed().isEmpty() &&
        gravaeexporta("update produtos set cest=" + quoted(cest) + " where grupo=" + grupo + ";"))
        // The action stands without it: a trail line refused is in the error log.
        (void)gravaauditoria("Usuário: " + geral->autorizadopor +
                             " alterou Código CEST dos produtos do grupo " + grupo +
                             "  codigo CEST=" + cest);
    mensagem(QString(), QStringLiteral("dados atualizados com sucesso"), QStringLiteral("SUCESSO"));
}

QString Tfgrupos::cnpj() const
{
    return geral ? parametro(geral->clientlojas, QStringLiteral("cnpj")) : QString();
}

// The label is emptied first, so a group without a link, or one whose photo cannot be fetched,
// does not keep showing the picture of the group before.
void Tfgrupos::buscafotos()
{
    foto1->clear();
    try {
        const QString link = edit("tlinkfoto1")->text().trimmed();
        if (link.isEmpty()) return;
        // Fetched once; the photo folder keeps it for every later showing.
        const FotoLocal foto = carregafoto(objetodolink(link, cnpj()), cnpj(), tempoimagensms);
        if (!foto.erro.isEmpty()) {
            aviso("Erro baixar foto1: " + foto.erro);
            return;
        }
        mostraimagem(*foto1, foto.imagem);
    } catch (const std::exception &e) {
        erro("Erro ao carregar fotos: " + textoerro(e));
    }
}

// Uploads a picture and records its link. With coluna linkfoto1 the link goes into the edit
// tlinkfoto1 and the column linkfoto1, so the two names must stay paired. A tcodigo of 0 ends it
// at once, and an upload that returns no name leaves edit and row unchanged.
void Tfgrupos::carregaimagem(QLabel *imagem, const QString &coluna)
{
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (codigo.toLongLong() == 0) return;
    stringlobal = escolheimagem(this, QStringLiteral("Selecione a imagen jpg,jpeg,png,etc"));
    try {
        const ImagemEnviada enviada =
            enviaimagem(codigo, stringlobal, 200000, QStringLiteral("200k"), false, cnpj());
        if (enviada.nome.isEmpty()) return;
        mostraimagem(*imagem, enviada.arquivo);
        // The edit is filled as well as the row: a later save writes the edits back, and an old
        // link there would undo the update below.
        edit("t" + coluna)->setText(enviada.link);
        // The link is this store's own: the stations learn of the photo through the back office.
        if (!gravabanco("update grupos set " + coluna + "=" + quoted(enviada.link) +
                        " where codigo=" + QString::number(codigo.toLongLong())))
            erro("Erro ao gravar link da foto: " + ultimafalhagravacao());
    } catch (const std::exception &e) {
        aviso("2) Erro ao gravar imagem: " + textoerro(e));
    }
}

// The row lets go of the link first, and the stored picture is removed only if that worked, so a
// failed update does not leave the row pointing at a picture already deleted.
void Tfgrupos::Panel9Click()
{
    const qint64 codigo = edit("tcodigo")->text().trimmed().toLongLong();
    if (codigo <= 0 || !confirmaapaga(QStringLiteral("Confirma a exclusão dessa imagem ?"))) return;
    foto1->clear();
    stringlobal = objetodolink(edit("tlinkfoto1")->text(), cnpj());
    if (!gravabanco("update grupos set linkfoto1=" + quoted(QString()) +
                    " where codigo=" + QString::number(codigo)))
        return;
    // Left in the edit, the link of a deleted picture would come back with the next save.
    edit("tlinkfoto1")->clear();
    const QString loja = sonumeros(cnpj());
    // The lambda works on copies, so it does not matter if stringlobal has changed by the time
    // nobucket runs it.
    const QString objeto = stringlobal;
    nobucket(QStringLiteral("Apagando a foto"),
             [loja, objeto] { return apagadobucket(loja, objeto); });
}
