// The product form's wiring: which handler each control's change, exit, key and click runs.
#include "uprodutos.h"

#include "core/consultatabela.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <functional>

namespace {

// The next rates' page once the field being left has let the focus go.
void proximapagina(Tfprodutos &f, const char *saindo)
{
    // The name is copied into a QString for the queued call, which runs once the present focus
    // event is done. With the form as the timer's context, the call is dropped if the form is
    // destroyed first.
    const QString campo = QString::fromLatin1(saindo);
    QTimer::singleShot(0, &f, [&f, campo] { f.proximapaginafiscal(campo); });
}

// The exit handlers by control name.
using Saida = void (*)(Tfprodutos &);
// Used twice: liga() takes the names to decide which controls the event filter watches, and
// saidecampo() takes the function to run. A new row therefore needs the control's object name
// spelled exactly, and that same name as key in m_controles. The lambdas capture nothing, which
// lets them convert to plain function pointers, so the form comes in as the argument.
const std::pair<const char *, Saida> saidas[] = {
    {"tdescricao", [](Tfprodutos &f) { f.regrasdescricao(); }},
    {"tpai", [](Tfprodutos &f) { f.regrasdescricao(); }},
    {"tmae", [](Tfprodutos &f) { f.regrasdescricao(); }},
    {"tprincipioativo", [](Tfprodutos &f) { f.regrasdescricao(); }},
    {"tcprodanvisa", [](Tfprodutos &f) { f.regrasdescricao(); }},
    {"treferencia", [](Tfprodutos &f) { f.regrasreferencia(); }},
    {"tcodigo_barra", [](Tfprodutos &f) { f.tcodigo_barraExit(); }},
    {"tmodelo", [](Tfprodutos &f) { f.tcodigo_barraExit(); }},
    {"tvideo1", [](Tfprodutos &f) { f.tcodigo_barraExit(); }},
    {"tvideo2", [](Tfprodutos &f) { f.tcodigo_barraExit(); }},
    {"tvideo3", [](Tfprodutos &f) { f.tcodigo_barraExit(); }},
    {"tfornecedor", [](Tfprodutos &f) { f.tfornecedorExit(); }},
    {"tsecao", [](Tfprodutos &f) { f.tsecaoExit(); }},
    {"tsubgrupo", [](Tfprodutos &f) { f.tsubgrupoExit(); }},
    {"tcatimposto", [](Tfprodutos &f) { f.tcatimpostoExit(); }},
    {"tgrupo", [](Tfprodutos &f) { f.tgrupoExit(); }},
    {"tmarca", [](Tfprodutos &f) { f.tmarcaExit(); }},
    {"tunidade", [](Tfprodutos &f) { f.tunidadeExit(); }},
    {"tcfop", [](Tfprodutos &f) { f.tcfopExit(); }},
    {"tcfopentrada", [](Tfprodutos &f) { f.tcfopentradaExit(); }},
    {"tcfopforaestado", [](Tfprodutos &f) { f.tcfopforaestadoExit(); }},
    {"tcodigoncm", [](Tfprodutos &f) { f.tcodigoncmExit(); }},
    {"tcest", [](Tfprodutos &f) { f.tcestExit(); }},
    {"tcodigonbs", [](Tfprodutos &f) { f.capturanbs(); }},
    {"tcodigobalanca", [](Tfprodutos &f) { f.tcodigobalancaExit(); }},
    {"tiss", [](Tfprodutos &f) { f.issExit(); }},
    {"tpreducaoiss", [](Tfprodutos &f) { f.issExit(); }},
    {"tretencaoinss", [](Tfprodutos &f) { f.issExit(); }},
    {"tretencaoir", [](Tfprodutos &f) { f.issExit(); }},
    {"tretencaocsll", [](Tfprodutos &f) { f.issExit(); }},
    {"tretencaoissqn", [](Tfprodutos &f) { f.issExit(); }},
    {"tretencaopis", [](Tfprodutos &f) { f.issExit(); }},
    {"tretencaocofins", [](Tfprodutos &f) { f.issExit(); }},
    {"tbcretencaoinss", [](Tfprodutos &f) { f.issExit(); }},
    {"tbcretencaoir", [](Tfprodutos &f) { f.issExit(); }},
    {"toutrasretencoes", [](Tfprodutos &f) { f.issExit(); }},
    {"tpfcpst", [](Tfprodutos &f) { f.issExit(); }},
    {"tlucro_desejado", [](Tfprodutos &f) { f.tlucro_desejadoExit(); }},
    {"tmargemlucro", [](Tfprodutos &f) { f.tmargemlucroExit(); }},
    {"tcusto_notafiscal", [](Tfprodutos &f) { f.tcusto_notafiscalExit(); }},
    {"tmargempromocao", [](Tfprodutos &f) { f.tmargempromocaoExit(); }},
    // after the promotion's end time the operator goes on to its margin
    {"thorafim",
     [](Tfprodutos &f) {
         // This exit runs while the focus is still moving, and a setFocus() made now could be
         // undone by the move under way. The zero timer puts it after that, and the enabled test
         // is made at that later moment too.
         QTimer::singleShot(0, &f, [&f] {
             if (TEvNumEdit *m = f.num("tmargempromocao"); m && m->isEnabled()) m->setFocus();
         });
     }},
    {"tprvenda", [](Tfprodutos &f) { f.tprvendaExit(); }},
    // the fiscal fields' walk: the entry rate leads to the in-state CFOP, and the last preset
    // ends it on the first tab with the save, as the sale price does
    {"taliquota_icms_entrada",
     [](Tfprodutos &f) {
         // Queued like the promotion margin's focus. If tcfop is disabled by then, the focus stays
         // where the operator put it.
         QTimer::singleShot(0, &f, [&f] {
             if (QLineEdit *c = f.edit("tcfop"); c && c->isEnabled()) c->setFocus();
         });
     }},
    {"foraestado", [](Tfprodutos &f) { f.tprvendaExit(); }},
    {"tcustofixoentrada", [](Tfprodutos &f) { proximapagina(f, "tcustofixoentrada"); }},
    {"tcodigoenquadramentoipi",
     [](Tfprodutos &f) { proximapagina(f, "tcodigoenquadramentoipi"); }},
    {"bcpis", [](Tfprodutos &f) { proximapagina(f, "bcpis"); }},
    {"bccofins", [](Tfprodutos &f) { proximapagina(f, "bccofins"); }},
    {"tprop1", [](Tfprodutos &f) { f.tpropExit(1); }},
    {"tprop2", [](Tfprodutos &f) { f.tpropExit(2); }},
    {"tprop3", [](Tfprodutos &f) { f.tpropExit(3); }},
    {"tprop4", [](Tfprodutos &f) { f.tpropExit(4); }},
    {"tprop5", [](Tfprodutos &f) { f.tpropExit(5); }},
    {"tvoltagem", [](Tfprodutos &f) { f.atributoExit(QStringLiteral("voltagem")); }},
    {"tcor", [](Tfprodutos &f) { f.atributoExit(QStringLiteral("cor")); }},
    {"tpotencia", [](Tfprodutos &f) { f.atributoExit(QStringLiteral("potencia")); }},
    {"tsabor", [](Tfprodutos &f) { f.atributoExit(QStringLiteral("sabor")); }},
};

// A function run safely from a signal: what it raises is told, never let out of the event.
std::function<void()> seguro(std::function<void()> acao)
{
    // The wrapper owns the action, so it can outlive the call that built it, as a connected slot
    // does. Qt does not support exceptions passing out of a slot into its event loop, hence the
    // catch here. What is thrown must derive from std::exception to be told this way; other types
    // go through.
    return [acao = std::move(acao)] {
        try {
            acao();
        } catch (const std::exception &e) {
            erro("Erro: " + textoerro(e));
        }
    };
}

} // namespace

// Connects the main form's buttons, look-ups and value changes, then puts the event filter on the
// controls that have exits. It uses the buttons, edits and number fields without testing for null,
// so they must be built before this runs, and m_combos and m_controles must be filled, since both
// are read here once. Calling it a second time would connect the lambdas again and run each action
// twice.
void Tfprodutos::liga()
{
    connect(binsere, &QPushButton::clicked, this, seguro([this] { binsereClick(); }));
    connect(bsalva, &QPushButton::clicked, this, seguro([this] { bsalvaClick(); }));
    connect(bexclui, &QPushButton::clicked, this, seguro([this] { bexcluiClick(); }));
    connect(bclonar, &QPushButton::clicked, this, seguro([this] { bclonarClick(); }));
    connect(bsai, &QPushButton::clicked, this, seguro([this] { bsaiClick(); }));
    connect(bprimeiro, &QPushButton::clicked, this, seguro([this] { bprimeiroClick(); }));
    connect(banterior, &QPushButton::clicked, this, seguro([this] { banteriorClick(); }));
    connect(bproximo, &QPushButton::clicked, this, seguro([this] { bproximoClick(); }));
    connect(bultimo, &QPushButton::clicked, this, seguro([this] { bultimoClick(); }));
    connect(bpesquisar_registros, &QPushButton::clicked, this,
            seguro([this] { bpesquisar_registrosClick(); }));
    connect(bincluigrade, &QPushButton::clicked, this, seguro([this] { BitBtn1Click(); }));
    connect(bapagacodigobarras, &QPushButton::clicked, this,
            seguro([this] { bapagacodigobarrasClick(); }));
    connect(bsugerir, &QPushButton::clicked, this, seguro([this] { bsugerirClick(); }));
    connect(bpesquisanbs, &QPushButton::clicked, this, seguro([this] { bpesquisanbsClick(); }));
    // While m_sincronizando is set, a page change runs no handler here; eventFilter() holds back
    // the exits under the same flag.
    connect(page1, &QTabWidget::currentChanged, this, [this](int i) {
        if (!m_sincronizando) page1Change(i);
    });
    // currentChanged stays silent when the tab already showing is pressed again, so the press
    // itself is caught by the filter, which calls page1MouseDown().
    page1->tabBar()->installEventFilter(this);
    connect(pagecontrol1, &QTabWidget::currentChanged, this,
            seguro([this] { pagecontrol1Change(pagecontrol1->currentIndex()); }));

    // Search buttons of the look-up fields: the key chosen goes into the field and the field's
    // exit runs at once (brand and unit only take the text).
    struct Busca
    {
        QPushButton *botao;
        const char *tabela;
        const char *campo;
        bool saida;
    };
    for (const Busca &b :
         {Busca{b4, "forneced", "tfornecedor", true}, Busca{b5, "secoes", "tsecao", true},
          Busca{b6, "grupos", "tgrupo", true}, Busca{b7, "subgrupos", "tsubgrupo", true},
          Busca{b8, "catimposto", "tcatimposto", true}, Busca{b2, "marcas", "tmarca", false},
          Busca{b3, "unidades", "tunidade", false}}) {
        // The row is captured by value because the list it comes from is gone when the loop ends;
        // its char pointers stay good, being string literals. With saida true, as for b6, the
        // choice goes into tgrupo and saidecampo() then finds tgrupoExit by the field's object
        // name.
        connect(b.botao, &QPushButton::clicked, this, seguro([this, b] {
                    QString saida;
                    QLineEdit *e = edit(b.campo);
                    if (b.saida) {
                        consultatabela(b.tabela, e, saida);
                        saidecampo(e);
                    } else {
                        consultaparaedit(b.tabela, e, saida);
                    }
                }));
    }
    struct BuscaCfop
    {
        QPushButton *botao;
        const char *tabela;
        const char *campo;
    };
    for (const BuscaCfop &b :
         {BuscaCfop{pcfop, "cfop", "tcfop"}, BuscaCfop{pcfopforaestado, "cfop", "tcfopforaestado"},
          BuscaCfop{pcfopentrada, "cfop", "tcfopentrada"}, BuscaCfop{pncm, "ncm", "tcodigoncm"},
          BuscaCfop{pcest, "cest", "tcest"}}) {
        // All five fields run their exit after the look-up; the table name just picks how the
        // choice is written. The three cfop rows go through the masked-edit variant, while ncm and
        // cest use the plain one.
        connect(b.botao, &QPushButton::clicked, this, seguro([this, b] {
                    QString saida;
                    QLineEdit *e = edit(b.campo);
                    if (QLatin1String(b.tabela) == QLatin1String("cfop"))
                        consultaparamaskedit(b.tabela, e, saida);
                    else
                        consultaparaedit(b.tabela, e, saida);
                    saidecampo(e);
                }));
    }

    // Changes.
    for (auto it = m_combos.cbegin(); it != m_combos.cend(); ++it) {
        // The name is copied out of the iterator, which does not outlive the loop, so that one
        // lambda body can tell combomudou() which combo changed. The signal also fires when the
        // program changes the index.
        const QString nome = it.key();
        connect(it->combo, &QComboBox::currentIndexChanged, this,
                [this, nome](int) { combomudou(nome); });
    }
    connect(edit("tdescricao"), &QLineEdit::textChanged, this, [this](const QString &t) {
        // The count ignores blanks at both ends: " ABC " shows 3. Setting the cleaned text fires
        // textChanged again, and that nested call recounts and then stops, because tiraacentos()
        // has nothing left to change. Without the comparison the slot would keep calling itself.
        labeldescricao->setText(QString::number(t.trimmed().size()));
        const QString sem = tiraacentos(t);
        if (sem != t) edit("tdescricao")->setText(sem);
    });
    connect(edit("tdescricaonf"), &QLineEdit::textChanged, this,
            [this](const QString &t) { labelnf->setText(QString::number(t.trimmed().size())); });
    connect(edit("treferencia"), &QLineEdit::textChanged, this, [this](const QString &t) {
        // The comparison ends the recursion here as well: setText() brings the slot back once with
        // the quotes already gone.
        const QString sem = removeaspas(t);
        if (sem != t) edit("treferencia")->setText(sem);
    });
    connect(edit("tmarca"), &QLineEdit::textChanged, this, [this](const QString &t) {
        const QString sem = tiraacentos(t);
        if (sem != t) edit("tmarca")->setText(sem);
    });
    connect(edit("tcodigonbs"), &QLineEdit::textChanged, this, [this] { capturanbs(); });
    // A code put in by the program (a product loaded, a lookup's choice) shows what it names at
    // once; one the operator is typing is looked up when the field is left, not at each
    // digit, which would empty the field, or take a group's defaults, on the way to the
    // number meant.
    connect(num("tgrupo"), &TEvNumEdit::valueChanged, this, seguro([this] {
                // During a load the group's name is left alone too, not just its defaults.
                // Otherwise the old name is cleared before the value is tested, so a code of 0
                // ends with an empty label and no look-up, while 12 set by the program runs
                // tgrupoExit().
                if (m_carregando || num("tgrupo")->isModified()) return;
                nomegrupo->clear();
                if (num("tgrupo")->value() > Money()) tgrupoExit();
            }));
    const auto mudacodigo = [this](const char *nome, QLabel *rotulo, void (Tfprodutos::*saida)()) {
        connect(num(nome), &TEvNumEdit::valueChanged, this, [this, nome, rotulo, saida] {
            // The exit may write to the very field that triggered it, which would fire
            // valueChanged again; the name held in m_saindo makes that inner call return at once.
            // The name is taken out after the try block, so a failing look-up does not leave the
            // field deaf to later changes.
            if (m_saindo.contains(nome) || num(nome)->isModified()) return;
            m_saindo.insert(nome);
            try {
                rotulo->clear();
                if (num(nome)->value() > Money()) (this->*saida)();
            } catch (...) {
            }
            m_saindo.remove(nome);
        });
    };
    mudacodigo("tsecao", lsecao, &Tfprodutos::tsecaoExit);
    mudacodigo("tsubgrupo", nomesubgrupo, &Tfprodutos::tsubgrupoExit);
    mudacodigo("tcatimposto", lnomecatimposto, &Tfprodutos::tcatimpostoExit);
    connect(num("tmodalidadebasedecalculo"), &TEvNumEdit::valueChanged, this, [this] {
        // Mode 0 clears the fixed value and locks its field. Mode 1 unlocks it and keeps the
        // value, so going from 0 to 1 offers an editable zero. Other modes leave the field as it
        // was.
        const QString t = num("tmodalidadebasedecalculo")->text().trimmed();
        if (t == QLatin1String("0")) {
            num("tvalorfixobasedecalculo")->setValue(Money());
            num("tvalorfixobasedecalculo")->setEnabled(false);
        } else if (t == QLatin1String("1")) {
            num("tvalorfixobasedecalculo")->setEnabled(true);
        }
    });
    // Whichever of these fields changes, iss receives the value of tiss and not that of the
    // changed field. With tiss at 5, setting tretencaoir to 1.5 writes 5 to iss.
    for (const char *n : {"tiss", "tpreducaoiss", "tretencaoinss", "tretencaoir", "tretencaocsll",
                          "tretencaoissqn", "tretencaopis", "tretencaocofins", "tbcretencaoinss",
                          "tbcretencaoir", "toutrasretencoes"})
        connect(num(n), &TEvNumEdit::valueChanged, this,
                [this] { iss->setValue(num("tiss")->value()); });

    // The price tab's calculators; loading a product computes nothing.
    connect(baceitar, &QPushButton::clicked, this, seguro([this] { baceitarClick(); }));
    connect(baceitar2, &QPushButton::clicked, this, seguro([this] { baceitar2Click(); }));
    connect(num("tprcusto"), &TEvNumEdit::valueChanged, this, seguro([this] {
                if (!m_carregando) tprcustoChange();
            }));
    // Unlike the code look-ups above, there is no isModified() test: typed values and values set
    // by the program both recalculate, at each change, unless a product is being loaded.
    for (const char *n : {"tprvenda", "tvrpromocao", "tquantidadepromocao"})
        connect(num(n), &TEvNumEdit::valueChanged, this, seguro([this] {
                    if (!m_carregando) tprvendaChange();
                }));
    connect(precocustomatprima, &TEvNumEdit::valueChanged, this, seguro([this] {
                if (!m_carregando) precocustomatprimaChange();
            }));

    // Exits, keys and clicks come through the filter.
    for (const auto &[nome, saida] : saidas) {
        (void)saida;
        // A name with no control in m_controles is skipped, so a row of the table may name a field
        // the form lacks. The barcode edit below is outside the table and has its own branch in
        // the filter.
        if (QWidget *w = m_controles.value(QString::fromLatin1(nome))) w->installEventFilter(this);
    }
    codbarra->installEventFilter(this);
}

// Runs the table's exit for a control, found by its object name; a control not listed does
// nothing. The filter calls it on focus loss and the look-up buttons call it right after a choice.
// It catches nothing itself: both kinds of caller already do.
void Tfprodutos::saidecampo(QWidget *w)
{
    const QString nome = w->objectName();
    for (const auto &[n, saida] : saidas)
        if (nome == QLatin1String(n)) {
            saida(*this);
            return;
        }
}

// Sees the events of the watched controls before the controls do. Returning true swallows the
// event, while false or the base class's answer lets it go on. An exit thus runs before the
// control has handled its own loss of focus.
bool Tfprodutos::eventFilter(QObject *objeto, QEvent *evento)
{
    try {
        auto *w = qobject_cast<QWidget *>(objeto);
        if (!w) return QDialog::eventFilter(objeto, evento);
        if (evento->type() == QEvent::MouseButtonPress) {
            if (auto *l = qobject_cast<QLabel *>(w)) {
                // A press on a watched label opens the register insertion for it and goes no
                // further.
                insereregistro(l);
                return true;
            }
            if (w == page1->tabBar()) {
                page1MouseDown();
                return false;
            }
            if (auto *l = qobject_cast<QComboBox *>(w)) {
                const bool classificacao =
                    l == combo("ref_cclastrib") || l == combo("ref_cclastribregular");
                // The width is set at the press, before the combo opens its list, and the event
                // must then be passed on or the list would not open. The two classification combos
                // pass 32, other watched combos 0.
                SetComboDroppedWidthToContent(l, classificacao ? 32 : 0);
                return false;
            }
        }
        // A box that pops up over the form (the save's own question) takes the focus without
        // the operator leaving the field: leaving the price would save a second time inside the
        // first save.
        const auto razao = evento->type() == QEvent::FocusOut
                               ? static_cast<QFocusEvent *>(evento)->reason()
                               : Qt::OtherFocusReason;
        // Tab from tgrupo arrives with a tab reason and runs tgrupoExit(); switching to another
        // window arrives with the active-window reason and runs nothing. For events that are not
        // focus losses razao is just a filler, which avoids a wrong cast. The lookup order is
        // barcode edit, detail exits, then the table, and the event still reaches the control.
        if (evento->type() == QEvent::FocusOut && !m_sincronizando &&
            razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason) {
            if (w == codbarra)
                codbarraExit();
            else if (m_saidasdetalhe.contains(w))
                m_saidasdetalhe.value(w)();
            else
                saidecampo(w);
        }
        if (evento->type() == QEvent::MouseButtonDblClick) {
            // Going through the button keeps one path for the look-up: a double click does exactly
            // what b2 or b3 does, and nothing if that button is disabled.
            if (w == edit("tmarca")) b2->click();
            if (w == edit("tunidade")) b3->click();
        }
        if (evento->type() == QEvent::KeyPress) {
            // A field's own F2 or F3 runs its lookup only, never the form's search as well.
            auto *k = static_cast<QKeyEvent *>(evento);
            // The detail tabs get the key first. When they use it, its code is kept so that the
            // matching release is swallowed further down.
            if (teclasdetalhes(w, k)) {
                m_teclausada = k->key();
                return true;
            }
            const QString nome = w->objectName();
            QPushButton *busca = nullptr;
            if (k->key() == Qt::Key_F2) {
                if (nome == QLatin1String("tfornecedor")) busca = b4;
                if (nome == QLatin1String("tsecao")) busca = b5;
                if (nome == QLatin1String("tgrupo")) busca = b6;
                if (nome == QLatin1String("tcatimposto")) busca = b8;
            }
            if (k->key() == Qt::Key_F3 && nome == QLatin1String("tmarca")) busca = b2;
            // The key is noted before click(), so a release arriving while the look-up is still
            // open is already matched. A disabled button ignores click(), yet the key counts as
            // used.
            if (busca) {
                m_teclausada = k->key();
                busca->click();
                return true;
            }
            if (k->key() == Qt::Key_F3 && nome == QLatin1String("tunidade")) {
                m_teclausada = k->key();
                abreunidades();
                return true;
            }
        }
        if (evento->type() == QEvent::KeyRelease) {
            auto *k = static_cast<QKeyEvent *>(evento);
            // Matches one release and then forgets the key. After F2 in tgrupo, the next F2
            // release seen by the filter stops here, while the release of another key passes.
            if (k->key() == m_teclausada) {
                m_teclausada = 0;
                return true;
            }
        }
    } catch (const std::exception &e) {
        // After an error the event is not swallowed: it carries on to the base class below.
        erro("Erro: " + textoerro(e));
    }
    return QDialog::eventFilter(objeto, evento);
}

// Wires the detail tabs the way liga() does the main form, and fills m_saidasdetalhe, which the
// filter consults on focus loss. The widgets and the grids' models must exist beforehand, and it
// is meant for a single run, since connections add up.
void Tfprodutos::ligadetalhes()
{
    const auto clique = [this](QPushButton *b, std::function<void()> acao) {
        connect(b, &QPushButton::clicked, this, seguro(std::move(acao)));
    };
    // Variants and movements.
    clique(bgradeinclui, [this] { bGRADEincluiClick(); });
    clique(bsalgrade, [this] { bsalGRADEClick(); });
    clique(bgradeexclui, [this] { bGRADEexcluiClick(); });
    clique(visualizar, [this] { visualizarClick(); });
    // Other price tables.
    clique(bincluiprecos, [this] { bincluiprecosClick(); });
    clique(bsalvaprecos, [this] { bsalvaprecosClick(); });
    clique(bapagaprecos, [this] { bapagaprecosClick(); });
    clique(consultaprecos, [this] { consultaprecosClick(); });
    // Composition and split.
    clique(bincluirprodprod, [this] { bincluirPRODPRODClick(); });
    clique(bsalvaprodprod, [this] { bsalvaPRODPRODClick(); });
    clique(bapagaitemprodprod, [this] { bapagaitemprodprodClick(); });
    clique(consprodutos, [this] { consprodutosClick(); });
    clique(bincluidesdobramento, [this] { bincluidesdobramentoClick(); });
    clique(bsalvadesdobramento, [this] { bsalvadesdobramentoClick(); });
    clique(bapagadesdobramento, [this] { bapagadesdobramentoClick(); });
    clique(cons1_produtos, [this] { cons1_produtosClick(); });
    // Substances, owners, photos, marketplace, fuel.
    clique(bcarregarcomplementos, [this] { bcarregarcomplementosClick(); });
    clique(bapagarsubstancias, [this] { bapagarsubstanciasClick(); });
    for (int i = 0; i < 5; ++i) {
        // The array counts from 0 and the handlers from 1: cprop[0] calls cpropClick(1) and
        // belongs to tprop1.
        clique(cprop[i], [this, i] { cpropClick(i + 1); });
        // The look-up writes the code back: a change it makes itself runs nothing again.
        const QString nome = "tprop" + QString::number(i + 1);
        connect(num(nome), &TEvNumEdit::valueChanged, this, seguro([this, i, nome] {
                    // A typed code waits for the focus to leave, when the exit table calls the
                    // same tpropExit(). A code set by the program is looked up here at once.
                    if (m_saindo.contains(nome) || num(nome)->isModified()) return;
                    m_saindo.insert(nome);
                    tpropExit(i + 1);
                    m_saindo.remove(nome);
                }));
    }
    // The three arrays go together by position and must keep the same order. Index 2 ties foto3 to
    // Panel19, which loads into "linkfoto3", and to Panel18, which calls apagafoto(3).
    QLabel *caixas[] = {foto1, foto2, foto3, foto4};
    QPushButton *carrega[] = {Panel11, Panel15, Panel19, Panel23};
    QPushButton *apaga[] = {Panel9, Panel14, Panel18, Panel22};
    for (int i = 0; i < 4; ++i) {
        QLabel *caixa = caixas[i];
        clique(carrega[i],
               [this, caixa, i] { carregaimagem(caixa, "linkfoto" + QString::number(i + 1)); });
        clique(apaga[i], [this, i] { apagafoto(i + 1); });
    }
    // These words are the same keys atributoExit() receives, and teclasdetalhes() puts a "t"
    // before them to find the edit.
    const std::pair<const char *, QPushButton *> buscas[] = {{"voltagem", bmktvoltagem},
                                                             {"cor", bmktcor},
                                                             {"potencia", bmktpotencia},
                                                             {"sabor", bmktsabor}};
    for (const auto &[lista, b] : buscas)
        clique(b, [this, lista] { bmktClick(QString::fromLatin1(lista)); });
    const std::pair<const char *, QPushButton *> importas[] = {{"voltagem", bimportarvoltagem},
                                                               {"cor", bimportarcor},
                                                               {"potencia", bimportarpotencia},
                                                               {"sabor", bimportarsabor}};
    for (const auto &[lista, b] : importas)
        clique(b, [this, lista] { importatabela(QString::fromLatin1(lista)); });
    clique(bsalvaprodcomb, [this] { bsalvaprodcombClick(); });
    clique(bapagaprodcomb, [this] { bapagaprodcombClick(); });
    // seguro() wraps actions without arguments, so the page index is captured and the wrapper is
    // called on the spot.
    connect(pagecombustivel, &QTabWidget::currentChanged, this,
            [this](int i) { seguro([this, i] { pagecombustivelChange(i); })(); });

    // The lists' current row into their edits, as data-aware edits would show it. Moving off
    // a row begun and not saved drops it.
    const auto linha = [this](TEvDBGrid3D *g, std::function<void()> acao) {
        connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                seguro(std::move(acao)));
    };
    linha(grade, [this] { dataGRADEDataChange(); });
    linha(gradeprecos, [this] {
        // The mark of a new row is cleared first, so the handler that follows already sees an
        // existing row. The composition grid below keeps the same order with its own flag.
        m_novooutrosp = 0;
        dataoutrospDataChange();
    });
    linha(gradeprodprod, [this] {
        m_novacomposicao = false;
        dataprodprodDataChange();
    });
    linha(gradedesmembra, [this] { datasproddesmembraDataChange(); });
    linha(gradebarras, [this] { datasbarrasDataChange(); });
    // Entering the price grid sends the focus on to the table code; when that edit is disabled the
    // grid keeps it.
    connect(gradeprecos, &TEvDBGrid3D::enter, this, [this] {
        if (codigotabela->isEnabled()) codigotabela->setFocus();
    });
    // The split's total moves the costs as the composition's does.
    connect(gtotaldesmembramento, &TEvNumEdit::valueChanged, this, seguro([this] {
                if (!m_carregando) precocustomatprimaChange();
            }));

    // Exits of the detail edits, and the order the operator goes through them.
    const auto saida = [this](QWidget *w, std::function<void()> acao) {
        m_saidasdetalhe.insert(w, seguro(std::move(acao)));
    };
    // A walk through the variant's edits: lot, manufacture date, expiry. Leaving the last one
    // saves the variant with no button pressed.
    saida(xnlote, [this] { xdtfabricacao->setFocus(); });
    saida(xdtfabricacao, [this] { validade->setFocus(); });
    saida(validade, [this] { bsalGRADEClick(); });
    saida(codigotabela, [this] { codigotabelaExit(); });
    saida(lucrotabela, [this] { lucrotabelaExit(); });
    // Leaving the price saves the row, as the save button does.
    saida(precovenda, [this] { bsalvaprecosClick(); });
    saida(tprodutoproducao, [this] { tprodutoproducaoExit(); });
    saida(tqtdeusada, [this] { tqtdeusadaExit(); });
    saida(CODprod_desmembrado, [this] { codprod_desmembradoExit(); });
    saida(percentual_desmembrado, [this] { percentual_desmembradoExit(); });
    saida(combustivel1, [this] { combustivel2->setFocus(); });
    saida(combustivel2, [this] { perc_comb->setFocus(); });
    // Must come after the saida() calls above: a widget added to the map later would have an exit
    // but no filter to run it.
    for (auto it = m_saidasdetalhe.cbegin(); it != m_saidasdetalhe.cend(); ++it)
        it.key()->installEventFilter(this);
    // The grids have no exit in the map, so the loop above does not reach them; grade needs the
    // filter for its E key.
    for (QWidget *w : {static_cast<QWidget *>(grade), static_cast<QWidget *>(gradeprecos)})
        w->installEventFilter(this);
}

// Answers whether a key belonged to a detail control. True makes eventFilter() swallow the press
// and the matching release; false leaves the key to the main form's F2 and F3 look-ups. The
// handler has already run by the time this returns.
bool Tfprodutos::teclasdetalhes(QWidget *w, QKeyEvent *k)
{
    // The variant's stock per store, with E whatever the shift.
    if (w == grade && k->key() == Qt::Key_E) {
        mostraESTOQUE();
        return true;
    }
    // The E test has to stay above this line, since from here on just F2 is considered.
    if (k->key() != Qt::Key_F2) return false;
    if (w == codigotabela) {
        consultaprecosClick();
        return true;
    }
    if (w == CODprod_desmembrado) {
        cons1_produtosClick();
        return true;
    }
    // F2 in tprop3 calls cpropClick(3), the same as a click on cprop[2].
    for (int i = 1; i <= 5; ++i)
        if (w == num("tprop" + QString::number(i))) {
            cpropClick(i);
            return true;
        }
    // One word serves for both names: "cor" finds the edit tcor and is the list bmktClick() opens.
    for (const char *lista : {"voltagem", "cor", "potencia", "sabor"})
        if (w == edit("t" + QString::fromLatin1(lista))) {
            bmktClick(QString::fromLatin1(lista));
            return true;
        }
    return false;
}
