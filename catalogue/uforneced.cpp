/*
 * Builds and runs the tabbed form for the forneced table, whose widgets are made in code and found
 * again by object name. binserirClick takes a new number and marks the insertion in movbanco;
 * bsalvarClick checks the fields, writes the row and clears the mark. A lookup leaves its tag in
 * movimentacao and the chosen key in retornoconsulta, and FormActivate then loads the supplier or
 * the city they point to. An event filter runs the exit checks when a field loses focus. sqlfor
 * serves the checks on numbers, CNPJs and entries, while geral->clientfornec holds the suppliers
 * being browsed.
 */
#include "uforneced.h"

#include "dadosform.h"

#include "core/cadastro.h"
#include "core/documentos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/numeracao.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ubuscacep.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "payments/consultacnpj.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

Tforneced *forneced = nullptr;

namespace {

// The cast is unchecked: it holds because callers pass pages made by novapagina, which gives them
// a QFormLayout. A page with another kind of layout would break here with no warning.
QFormLayout *formulario(QWidget *pagina)
{
    return static_cast<QFormLayout *>(pagina->layout());
}

// The object name ties the field to the rest of the form: edit("tcnpj") and the event filter go by
// it, so a rename here must be made there too.
QLineEdit *texto(QWidget *pagina, const QString &nome, const QString &rotulo, int tamanho)
{
    auto *e = new QLineEdit(pagina);
    e->setObjectName(nome);
    if (tamanho > 0) e->setMaxLength(tamanho);
    formulario(pagina)->addRow(rotulo, e);
    return e;
}

QComboBox *escolha(QWidget *pagina, const char *nome, const char *rotulo, const char *lista)
{
    auto *c = new QComboBox(pagina);
    c->setObjectName(QString::fromLatin1(nome));
    c->addItems(listaproduto(QString::fromLatin1(lista)));
    // Qt selects the first entry when items are added to an empty combo; -1 undoes that, so an
    // untouched field reads as nothing chosen.
    c->setCurrentIndex(-1);
    formulario(pagina)->addRow(QString::fromUtf8(rotulo), c);
    return c;
}

QWidget *novapagina(QTabWidget *abas, const QString &titulo)
{
    // Made without a parent because addTab hands the page to the tab widget, which then owns it.
    auto *p = new QWidget;
    new QFormLayout(p);
    abas->addTab(p, titulo);
    return p;
}

void corta(QLineEdit *e, int tamanho)
{
    e->setText(esquerda(e->text(), tamanho));
}

} // namespace

// geral may be null: sqlfor then has no connection, and the methods that reach into geral test it
// first.
Tforneced::Tforneced(QWidget *parent)
    : TfAuxiliar(parent, QStringLiteral("Fornecedores"), reinterpret_cast<TfAuxiliar **>(&forneced))
    , sqlfor(geral ? &geral->conexao : nullptr, QStringLiteral("sqlfor"))
{
    pagina = new QTabWidget(m_campos);
    pagina->setObjectName("pagina");
    static_cast<QFormLayout *>(m_campos->layout())->addRow(pagina);

    QWidget *geral1 = novapagina(pagina, QStringLiteral("Geral"));
    texto(geral1, "tcodigo", "Código", 10);
    texto(geral1, "tnome", "Nome/Razão Social", 60);
    texto(geral1, "tfantasia", "Nome Fantasia", 60);
    bcnpj = campocombusca(geral1, QStringLiteral("tcnpj"), QStringLiteral("CNPJ"), 18,
                          QStringLiteral("bcnpj"));
    bcnpj->setToolTip(QStringLiteral("Consulta o CNPJ"));
    texto(geral1, "tinscricao", "Insc.Estadual", 18);
    texto(geral1, "tcpf", "CPF", 14);
    texto(geral1, "trg", "RG", 15);
    texto(geral1, "tendereco", "Endereço", 60);
    texto(geral1, "tnumero", "Número", 7);
    texto(geral1, "tcomplemento", "Complemento", 60);
    texto(geral1, "tbairro", "Bairro", 30);
    texto(geral1, "tcidade", "Cidade", 30);
    texto(geral1, "TUF", "UF", 2);
    bcep = campocombusca(geral1, QStringLiteral("TCEP"), QStringLiteral("CEP"), 10,
                         QStringLiteral("bcep"));
    bcodcidade = campocombusca(geral1, QStringLiteral("tcodcidade"), QStringLiteral("Cod.Cidade"),
                               7, QStringLiteral("bcodcidade"));
    texto(geral1, "tcodigopais", "Cod.País", 5);
    texto(geral1, "tcontato", "Contato", 30);
    const char *fones[][3] = {{"tddd1", "TFONE1", "Fone 1"},
                              {"tddd2", "TFONE2", "Fone 2"},
                              {"tddd3", "TFONE3", "Fone 3"},
                              {"tdddfax", "TFAX", "Fone 4"}};
    for (const auto &f : fones) {
        auto *linha = new QWidget(geral1);
        auto *l = new QHBoxLayout(linha);
        l->setContentsMargins(0, 0, 0, 0);
        auto *ddd = new QLineEdit(linha);
        ddd->setObjectName(QString::fromLatin1(f[0]));
        ddd->setMaxLength(5);
        ddd->setMaximumWidth(60);
        auto *fone = new QLineEdit(linha);
        fone->setObjectName(QString::fromLatin1(f[1]));
        fone->setMaxLength(20);
        l->addWidget(ddd);
        l->addWidget(fone);
        formulario(geral1)->addRow(QString::fromLatin1(f[2]), linha);
    }
    texto(geral1, "temail", "E-Mail", 50);
    texto(geral1, "temail1", "Email 2", 60);
    texto(geral1, "temail2", "Email 3", 60);
    texto(geral1, "temail3", "Email 4", 60);
    texto(geral1, "tsite", "Home-Page", 60);
    escolha(geral1, "TTIPO", "Tipo", "fornecedortipo");
    escolha(geral1, "toptantesimples", "Optante Simples", "simnao");
    auto *contribuinte = new TEvNumEdit(geral1);
    contribuinte->setObjectName("ttipocontribuinte");
    contribuinte->setDecimais(0);
    contribuinte->setMaxLength(1);
    contribuinte->setToolTip(
        QStringLiteral("0 não contribuinte, 1 contribuinte do ICMS, 2 construtoras e hospitais"));
    formulario(geral1)->addRow(QStringLiteral("Tipo Contribuinte:"), contribuinte);
    // The visible side of ttipoprodutost, the hidden edit below. produtostChange copies the
    // entry's first character into the edit, and FormActivate goes the other way when a supplier
    // is loaded. The signal is connected only after the items are in, so filling the list does not
    // write to the edit.
    produtost = new QComboBox(geral1);
    produtost->setObjectName("produtost");
    produtost->addItems(listaproduto(QStringLiteral("produtost")));
    formulario(geral1)->addRow(QStringLiteral("Tipo Produto ST"), produtost);
    auto *oculto = new QLineEdit(geral1);
    oculto->setObjectName("ttipoprodutost");
    oculto->setMaxLength(1);
    oculto->setVisible(false);
    texto(geral1, "tnroconta", "Nr. Conta contábil", 40);
    texto(geral1, "tsenha", "Senha:", 15)->setEchoMode(QLineEdit::Password);
    // Filled by the company lookup, then copied into the postal code and the city code.
    cep = new QLineEdit(geral1);
    cep->setObjectName("cep");
    cep->setVisible(false);
    codcidade = new QLineEdit(geral1);
    codcidade->setObjectName("codcidade");
    codcidade->setVisible(false);

    QWidget *representantes = novapagina(pagina, QStringLiteral("Representantes"));
    for (int i = 1; i <= 2; ++i) {
        const QString n = QString::number(i);
        texto(representantes, "trepresentante" + n, "Representante " + n, 40);
        texto(representantes, "tfonerep" + n, "Fone", 20);
        texto(representantes, "tcelularrep" + n, "Celular", 20);
        texto(representantes, "temail_representante" + n, "E-Mail", 50);
    }
    QWidget *observacoes = novapagina(pagina, QStringLiteral("Observações"));
    auto *obs = new QPlainTextEdit(observacoes);
    obs->setObjectName("tobservacao");
    formulario(observacoes)->addRow(obs);
    QWidget *sped = novapagina(pagina, QStringLiteral("SPED (Energia,Água, Gás, Telefone)"));
    escolha(sped, "tclasse", "Classe:", "classe");
    escolha(sped, "ttipoligacao", "Tipo de Ligação:", "tipoligacao");
    escolha(sped, "tgrupodetensao", "Grupo de Alta Tensão:", "grupodetensao");
    escolha(sped, "ttipoassinante", "Tipo do Assinante:", "tipoassinante");
    escolha(sped, "ttipoconta", "Tipo da conta:", "tipoconta");
    bpesquisar_registros = new TSpeedButton(QStringLiteral("F2 - Pesquisar"), this);
    bpesquisar_registros->setObjectName(QStringLiteral("bpesquisar_registros"));
    // Goes in at position 1 of the base form's own layout; the cast needs that to be a box layout.
    static_cast<QBoxLayout *>(layout())->insertWidget(1, bpesquisar_registros, 0, Qt::AlignLeft);
    for (QPushButton *b : {static_cast<QPushButton *>(bpesquisar_registros), bcnpj}) {
        if (const QIcon lupa = iconebusca(); !lupa.isNull()) b->setIcon(lupa);
        b->setFlat(true);
    }
    connect(bpesquisar_registros, &QPushButton::clicked, this, [this] { consulta(); });
    termina();
    if (const QScreen *tela = screen()) maximizaem1024(*this, tela->geometry());

    connect(bcnpj, &QPushButton::clicked, this, [this] { bcnpjClick(); });
    connect(bcep, &QPushButton::clicked, this, [this] { bcepClick(); });
    connect(bcodcidade, &QPushButton::clicked, this, [this] { bcodcidadeClick(); });
    connect(produtost, &QComboBox::currentIndexChanged, this, [this] { produtostChange(); });
    // The filter acts by object name, so a new exit check needs both an entry here and a branch in
    // eventFilter.
    for (const char *n : {"tcnpj", "tcpf", "TCEP", "tcodcidade", "tsenha"})
        edit(QString::fromLatin1(n))->installEventFilter(this);
    if (geral) geral->clientfornec.close();
}

Tforneced::~Tforneced()
{
    if (geral) geral->clientfornec.close();
}

// Starts with no supplier open and no key left in retornoconsulta that FormActivate could take for
// a fresh choice.
void Tforneced::showEvent(QShowEvent *e)
{
    if (geral) geral->clientfornec.close();
    pagina->setCurrentIndex(0);
    retornoconsulta.clear();
    TfAuxiliar::showEvent(e);
}

void Tforneced::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) return;
    TfAuxiliar::keyPressEvent(e);
}

// Runs the check that belongs to the field losing focus, then passes the event on to the base.
// Leaving tsenha counts as pressing Save, provided the field is enabled; bsalvarClick still asks
// before writing.
bool Tforneced::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::FocusOut) {
        const QString nome = objeto->objectName();
        if (nome == QLatin1String("tcnpj"))
            tcnpjExit();
        else if (nome == QLatin1String("tcpf"))
            tcpfExit();
        else if (nome == QLatin1String("TCEP"))
            TCEPExit();
        else if (nome == QLatin1String("tcodcidade"))
            tcodcidadeExit();
        else if (nome == QLatin1String("tsenha") && edit("tsenha")->isEnabled())
            bsalvarClick();
    }
    return TfAuxiliar::eventFilter(objeto, evento);
}

// Picks up what a lookup brought back. movimentacao says which lookup was pending and
// retornoconsulta holds the key chosen; both are emptied once used, so a later activation does not
// apply the same choice again. The two blocks exclude each other, as they test for different tags.
void Tforneced::FormActivate()
{
    if (!geral) return;
    if (!pegaresultado(QStringLiteral("CONSULTA_FORNECEDOR"))) return;
    if (!retornoconsulta.trimmed().isEmpty() && movimentacao == QLatin1String("CONSULTA_CIDADES")) {
        try {
            Dataset &c = geral->clientcidades;
            c.close();
            // The lookup returns the row key codigo of CIDADES, while the form keeps codcidade, so
            // one is turned into the other.
            c.open("select codcidade from CIDADES WHERE CODIGO=" +
                   QString::number(retornoconsulta.trimmed().toLongLong()));
            if (!c.isEmpty()) edit("tcodcidade")->setText(c.fieldByName("codcidade").asString());
            c.close();
        } catch (const std::exception &e) {
            erro("Erro: " + textoerro(e));
        }
        edit("tcodcidade")->setFocus();
        retornoconsulta.clear();
        movimentacao.clear();
        // Setting the text from code runs no exit check, so it is called by hand to fill in the
        // city name and state.
        tcodcidadeExit();
    }
    if (!retornoconsulta.trimmed().isEmpty() &&
        movimentacao == QLatin1String("CONSULTA_FORNECEDOR")) {
        mostranavegacao();
        resultadoconsulta(geral->clientfornec, QStringLiteral("forneced"), QStringLiteral("codigo"),
                          false, *this, filtroconsulta, retornoconsulta.trimmed());
        estadocampos("L", *this);
        estadocampos("H", *this);
        bsalvar->setEnabled(true);
        bexcluir->setEnabled(true);
        carregacampos(geral->clientfornec, *this);
        edit("tcodigo")->setEnabled(false);
        retornoconsulta.clear();
        movimentacao.clear();
        // Turns the stored digit back into a position: 3 gives index 2, and anything outside 1 to
        // 4 shows the first entry. This relies on the list running in order from 1. The blocker
        // keeps produtostChange from rewriting the hidden edit while the combo is being brought
        // into line.
        const int tipo = edit("ttipoprodutost")->text().trimmed().toInt();
        const QSignalBlocker bloqueio(produtost);
        produtost->setCurrentIndex(tipo >= 1 && tipo <= 4 ? tipo - 1 : 0);
        edit("tnome")->setFocus();
    }
}

// Touches the buttons and leaves the fields alone. binserirClick, or FormActivate with a chosen
// supplier, turns Save and Delete on again.
void Tforneced::somenteinclusao()
{
    binserir->setEnabled(true);
    bvoltar->setEnabled(true);
    bsalvar->setEnabled(false);
    bexcluir->setEnabled(false);
}

void Tforneced::binserirClick()
{
    if (movbanco == QLatin1String("I")) {
        erro(QStringLiteral("Você já está usando o modo inclusão\r"));
        return;
    }
    bsalvar->setEnabled(true);
    bexcluir->setEnabled(true);
    estadocampos("H", *this);
    estadocampos("L", *this);
    movbanco = QStringLiteral("I");
    pagina->setCurrentIndex(0);
    QLineEdit *tcodigo = edit("tcodigo");
    try {
        int codigo = Pgenerator(QStringLiteral("GEN_FORNECED_ID"));
        if (codigo <= 0) throw std::runtime_error("GEN_FORNECED_ID");
        // A database copied from elsewhere may hold suppliers past the generator.
        if (geral && !geral->conexao.ehMySql()) {
            sqlfor.close();
            sqlfor.open("select codigo from forneced where codigo=" + QString::number(codigo));
            if (!sqlfor.isEmpty()) {
                // Say the generator gives 51, a supplier 51 exists and the highest code is 80: the
                // sequence restarts with 81 and the number is drawn again, beyond the codes in
                // use.
                sqlfor.open(QStringLiteral("select max(codigo) as codigo from forneced"));
                const qint64 maior = sqlfor.fieldByName("codigo").asLargeInt();
                // A number not passed is no number: the save would overwrite its supplier.
                if (!gravabanco("ALTER SEQUENCE GEN_FORNECED_ID RESTART WITH " +
                                QString::number(maior + 1)))
                    throw ErroBanco(ultimafalhagravacao());
                codigo = Pgenerator(QStringLiteral("GEN_FORNECED_ID"));
                if (codigo <= 0) throw std::runtime_error("GEN_FORNECED_ID");
            }
            sqlfor.close();
        }
        tcodigo->setText(QString::number(codigo));
        tcodigo->setEnabled(false);
        edit("tnome")->setFocus();
        edit("tcodigopais")->setText(QStringLiteral("1058"));
        findChild<QComboBox *>("toptantesimples")->setCurrentText(QStringLiteral("SIM"));
        // The combo may already stand on the entry wanted, in which case no change signal comes;
        // the direct call makes sure the hidden edit gets its digit.
        produtostChange();
    } catch (...) {
        erro(QStringLiteral("Erro ao incluir registro."));
    }
}

// Compares the CNPJ as text, so both sides must carry the same punctuation; tcnpjExit formats the
// field before asking. The supplier's own row is passed over by its code. Callers skip a blank
// CNPJ, which could match suppliers that have none. On a match the field is emptied; a database
// error goes up to the caller, and both callers catch it.
bool Tforneced::cnpjrepetido(Dataset &consulta)
{
    QLineEdit *tcnpj = edit("tcnpj");
    consulta.close();
    consulta.open("select codigo,nome from FORNECED where CNPJ=" + quoted(tcnpj->text()));
    for (consulta.first(); !consulta.eof(); consulta.next())
        if (consulta.fieldByName("codigo").asLargeInt() !=
            edit("tcodigo")->text().trimmed().toLongLong()) {
            erro("Já existe um Fornecedor com este CPF/CNPJ ---> " +
                 consulta.fieldByName("nome").asString());
            tcnpj->clear();
            consulta.close();
            return true;
        }
    consulta.close();
    return false;
}

// A zero code means nothing was begun or loaded, so there is nothing to write. Declining the
// question ends the insertion as well: with movbanco empty, bvoltarClick will not ask again.
void Tforneced::bsalvarClick()
{
    QLineEdit *tcodigo = edit("tcodigo");
    if (tcodigo->text().trimmed().toLongLong() == 0 ||
        !confirma(QStringLiteral("Confirma a Gravação deste registro ?"), 310)) {
        movbanco.clear();
        return;
    }
    for (const char *n : {"TFONE1", "TFONE2", "TFONE3"})
        corta(edit(QString::fromLatin1(n)), 20);
    // The SPED files want these: the operator hears of it, the supplier is saved anyway.
    const auto vazio = [this](const char *n) {
        return edit(QString::fromLatin1(n))->text().trimmed().isEmpty();
    };
    QString faltam;
    const std::pair<const char *, const char *> obrigatorios[] = {
        {"tcodcidade", "Código da cidade"},
        {"TCEP", "CEP"},
        {"tendereco", "Endereço"},
        {"tnumero", "Número do Endereço"},
        {"tbairro", "Bairro"},
        {"tcodigopais", "Código do País"}};
    for (const auto &[n, texto] : obrigatorios)
        if (vazio(n)) faltam += QString::fromUtf8(texto) + "\r";
    // Either document is enough, so the pair counts as missing only when both are blank. With the
    // postal code blank as well, faltam holds two lines, CEP and CNPJ ou CPF.
    if (vazio("tcnpj") && vazio("tcpf")) faltam += QStringLiteral("CNPJ ou CPF\r");
    if (!faltam.isEmpty())
        erro("Atenção: por causa do SPED exigido pela RFB os campos abaixo são obrigatórios: \r" +
             faltam);
    corta(edit("tnumero"), 7);
    corta(edit("tnome"), 60);
    // tcnpjExit has looked already, but when its query fails it only reports the error and leaves
    // the CNPJ in place. Here a duplicate or a failed query stops the save, and movbanco keeps its
    // value so that an insertion goes on.
    try {
        if (!vazio("tcnpj") && cnpjrepetido(sqlfor)) return;
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
        return;
    }
    corta(edit("tendereco"), 60);
    corta(edit("tbairro"), 30);
    corta(edit("tcomplemento"), 60);
    corta(edit("tcidade"), 30);
    estadocampos("H", *this);
    tcodigo->setEnabled(false);
    // The last argument is true for an insertion, so movbanco may be cleared only after this call.
    gravaregistro(QStringLiteral("forneced"), *this, QStringLiteral("codigo"), false, false, false,
                  QString(), false, false, tcodigo->text().trimmed(),
                  movbanco == QLatin1String("I"));
    pagina->setCurrentIndex(0);
    edit("tnome")->setFocus();
    movimentacao = QStringLiteral(" ");
    movbanco.clear();
}

// Refuses while a row of fec_entradas names the supplier, and also when that count cannot be read,
// since the error path returns before the deletion.
void Tforneced::bexcluirClick()
{
    if (!geral) return;
    const qint64 codigo = edit("tcodigo")->text().trimmed().toLongLong();
    if (codigo == 0) {
        erro(QStringLiteral("Código inválido, favor selecionar um registro para exclusão"));
        return;
    }
    try {
        // The fiscal files of the entries still name it.
        sqlfor.close();
        sqlfor.open("select coalesce(count(*),0) as contador from fec_entradas where fornecedor=" +
                    QString::number(codigo));
        const qint64 entradas = sqlfor.fieldByName("contador").asLargeInt();
        sqlfor.close();
        if (entradas > 0) {
            erro("Este Fornecedor aparece " + QString::number(entradas) +
                 " nas entradas registradas \rportanto não poderá ser apagado por causa do "
                 "PAF-ECF e SPED");
            return;
        }
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
        return;
    }
    // The supplier and its product links go together.
    if (confirmaapaga(QStringLiteral("Confirma a Exclusão deste registro ?")) &&
        !gravabancojunto("delete from FORNECED where CODIGO=" + QString::number(codigo),
                         {"delete from prodfor where fornecedor=" + QString::number(codigo)}))
        erro(QStringLiteral("Erro ao apagar o Registro, talvez o registro já tenha sido apagado "
                            "ou não foi selecionado"));
    // Reached whether the deletion was made, failed or was declined; navega is called only if
    // there is still a row to show.
    acaotabela(geral->clientfornec, "REFRESH");
    if (geral->clientfornec.active() && !geral->clientfornec.isEmpty())
        navega(3);
    else
        estadocampos("L", *this);
    movbanco.clear();
}

void Tforneced::bvoltarClick()
{
    // the field being left is checked first, as leaving it for another field would (a CNPJ
    // already registered, a city code looked up)
    if (QWidget *campo = focusWidget()) {
        // focusWidget still names the field when the window is not the active one, but hasFocus is
        // then false and clearFocus would send no event. The FocusOut is sent by hand in that
        // case, and it passes through eventFilter like a real one.
        if (campo->hasFocus()) {
            campo->clearFocus();
        } else {
            QFocusEvent saida(QEvent::FocusOut, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(campo, &saida);
        }
    }
    // A save made or declined while leaving tsenha has already emptied movbanco, so the operator
    // is not asked twice.
    if (movbanco == QLatin1String("I")) bsalvarClick();
    if (geral) geral->clientfornec.close();
    TfAuxiliar::bvoltarClick();
}

void Tforneced::navega(int movimento)
{
    if (!geral) return;
    atualizaform(geral->clientfornec, *this, movimento);
}

// instrucaoconsulta carries a code that binserirClick would never give out, so the list opens
// empty; instrucaobase is the same select without the condition. The tag goes into movimentacao
// before the window opens, because FormActivate needs it to know whose key came back.
void Tforneced::consulta()
{
    const QString lista =
        QStringLiteral("select codigo,nome,fantasia,cidade,bairro,uf,cnpj,inscricao,cpf,email,"
                       "contato from FORNECED");
    instrucaoconsulta = lista + "  where CODIGO=-1 ORDER BY NOME";
    instrucaobase = lista;
    movimentacao = QStringLiteral("CONSULTA_FORNECEDOR");
    try {
        mostraconsulta();
    } catch (...) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário !!"));
        return;
    }
    if (retornoconsulta.trimmed().isEmpty()) {
        movimentacao.clear();
        return;
    }
    if (geral) geral->resultadoconsulta.clear();
    FormActivate();
}

// Formats first, then validates, then looks for another holder. A field without digits is not
// validated, so a supplier may go without a CNPJ. An invalid or duplicate number is emptied and
// the cursor put back; a failed query leaves the number in the field.
void Tforneced::tcnpjExit()
{
    QLineEdit *tcnpj = edit("tcnpj");
    tcnpj->setText(formatacnpj(tcnpj->text()));
    if (!sonumeros(tcnpj->text()).isEmpty() && !validacnpj(tcnpj->text())) {
        erro(QStringLiteral("Cnpj inválido"));
        tcnpj->clear();
        tcnpj->setFocus();
        return;
    }
    tcnpj->setText(formatacnpj(tcnpj->text()));
    if (tcnpj->text().trimmed().isEmpty()) return;
    try {
        if (cnpjrepetido(sqlfor)) tcnpj->setFocus();
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}

// Validates as tcnpjExit does but makes no search for another holder, and formats only once the
// number has passed.
void Tforneced::tcpfExit()
{
    QLineEdit *tcpf = edit("tcpf");
    if (!sonumeros(tcpf->text()).isEmpty() && !validacpf(tcpf->text())) {
        erro(QStringLiteral("CPF inválido"));
        tcpf->clear();
        tcpf->setFocus();
        return;
    }
    tcpf->setText(formatacpf(tcpf->text()));
}

void Tforneced::TCEPExit()
{
    edit("TCEP")->setText(formatacep(edit("TCEP")->text()));
}

// Needs a supplier begun or loaded, that is a non-zero code. buscacep leaves its answer in the
// tcep_ fields of geral, and nothing is copied until the operator agrees.
void Tforneced::bcepClick()
{
    if (!geral || edit("tcodigo")->text().trimmed().toLongLong() == 0) return;
    if (!buscacep(edit("TCEP")->text())) return;
    if (!confirma("Achei o endereço: " + geral->tcep_logradouro +
                      "\rCidade: " + geral->tcep_cidade + "\rDeseja Transporta os dados do Cep ?",
                  310))
        return;
    // Street, district and complement are replaced only when the answer has them, so a postal code
    // that covers a whole town does not wipe out a street already typed. City, state and city code
    // are overwritten without that test.
    if (!geral->tcep_logradouro.isEmpty()) edit("tendereco")->setText(geral->tcep_logradouro);
    edit("tcidade")->setText(geral->tcep_cidade);
    if (!geral->tcep_bairro.isEmpty()) edit("tbairro")->setText(geral->tcep_bairro);
    edit("TUF")->setText(geral->tcep_uf);
    if (!geral->tcep_complemento.isEmpty()) edit("tcomplemento")->setText(geral->tcep_complemento);
    edit("tcodcidade")->setText(geral->tcep_codcidade);
}

// The condition 1=2 opens the list empty. With nothing chosen the tag is dropped, so FormActivate
// finds no lookup pending and leaves the city fields alone.
void Tforneced::bcodcidadeClick()
{
    instrucaoconsulta = QStringLiteral("select * FROM CIDADES WHERE 1=2 ");
    instrucaobase = QStringLiteral("select * FROM CIDADES ");
    movimentacao = QStringLiteral("CONSULTA_CIDADES");
    try {
        mostraconsulta();
    } catch (...) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de Cidades!!"));
        return;
    }
    if (geral) geral->resultadoconsulta.clear();
    if (retornoconsulta.trimmed().isEmpty()) movimentacao.clear();
    FormActivate();
}

// An unknown code leaves city and state as they were and raises no message; a blank one is not
// looked up.
void Tforneced::tcodcidadeExit()
{
    const QString codigo = edit("tcodcidade")->text().trimmed();
    if (codigo.isEmpty() || !geral) return;
    try {
        Dataset &c = geral->clientcidades;
        c.close();
        c.open("select cidade,uf from CIDADES WHERE CODCIDADE=" + quoted(codigo));
        if (!c.isEmpty()) {
            edit("tcidade")->setText(c.fieldByName("cidade").asString());
            edit("TUF")->setText(c.fieldByName("uf").asString());
        }
        c.close();
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}

// The postal code and city code come through the hidden cep and codcidade and are copied on right
// after the call, so consultacnpj has to have filled them by the time it returns.
void Tforneced::bcnpjClick()
{
    const QString cnpj = edit("tcnpj")->text();
    if (cnpj.trimmed().isEmpty()) return;
    consultacnpj(cnpj, edit("tnome"), edit("tfantasia"), edit("tendereco"), edit("tcidade"),
                 codcidade, edit("tbairro"), cep, edit("TUF"), edit("tcomplemento"),
                 edit("tnumero"), edit("TFONE1"));
    edit("TCEP")->setText(cep->text());
    edit("tcodcidade")->setText(codcidade->text());
}

// Keeps just the digit: an entry that starts with 3 puts 3 in the hidden edit.
void Tforneced::produtostChange()
{
    edit("ttipoprodutost")->setText(produtost->currentText().left(1));
}
