/*
 * Edits one cost centre of the ccusto table in a dialog, adding a new one under a chosen parent or
 * altering an existing one. The constructor builds the fields and their signal links; showing the
 * form then fills them from the record whose code the search left in retornoconsulta, and the flag
 * insere decides whether that record is the parent or the one being altered. The parent picker and
 * planocontas::pnovac supply the centre's sequence, which the user cannot type. Saving asks for
 * confirmation, settles the sequence, writes a single insert or update and closes the form.
 */
#include "u_ccusto.h"

#include "campos.h"
#include "planocontas.h"

#include "core/dataset.h"
#include "core/dialogos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/paths.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evcheckbox.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

// Points to the form built last: the constructor sets it, and the destructor clears it only if it
// still points to the form being destroyed.
Tfccusto *fccusto = nullptr;

namespace {

// Qt selects the first item added to an empty list, so the order of itens also sets the default,
// such as DESPESA or VARIAVEIS on a new centre.
QComboBox *lista(QWidget *pai, const QString &nome, const QStringList &itens)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(nome);
    c->addItems(itens);
    return c;
}

// The first item equal to the value (both trimmed); the last one when none is.
void escolhe(QComboBox *c, const QString &valor)
{
    // Trimming both sides lets a stored value padded with blanks match, so "FIXAS  " selects
    // FIXAS. A blank or unknown value falls to the last item: FINANCEIRAS for ttipo, NAO for the
    // yes or no lists.
    for (int i = 0; i < c->count(); ++i)
        if (c->itemText(i).trimmed() == valor.trimmed()) {
            c->setCurrentIndex(i);
            return;
        }
    // For a list with no items this is -1, which Qt takes as no selection.
    c->setCurrentIndex(c->count() - 1);
}

} // namespace

Tfccusto::Tfccusto(QWidget *parent)
    : QDialog(parent)
{
    fccusto = this;
    setObjectName(QStringLiteral("fccusto"));
    setWindowTitle(QStringLiteral("Centro de custo"));
    try {
        QGridLayout *g = molduraeditor(*this, QStringLiteral("Centro de custo"));
        contapai = new QLineEdit(this);
        contapai->setObjectName(QStringLiteral("contapai"));
        contapai->setReadOnly(true);
        botaopai = new TSpeedButton(QStringLiteral("..."), this);
        botaopai->setToolTip(QStringLiteral("Pesquisa conta pai"));
        // The "..." caption remains the button's only mark when the image file is not there or
        // geral does not exist yet.
        if (geral && QFile::exists(caminho(geral->caminho_find)))
            botaopai->setIcon(QIcon(caminho(geral->caminho_find)));
        tsequencia = new QLineEdit(this);
        tsequencia->setObjectName(QStringLiteral("tsequencia"));
        tsequencia->setMaxLength(10);
        // Disabled because the sequence is derived: it changes only through loading, proxima or
        // ZerarClick.
        tsequencia->setEnabled(false);
        // moving a centre under another parent: offered when one is altered
        bnovonumero = new TSpeedButton(QStringLiteral("Calcular novo número"), this);
        bnovonumero->hide();
        zerar = new TSpeedButton(QStringLiteral("Zerar sequência"), this);
        // Stays hidden until tsequencia holds text; the textChanged link below shows and hides it.
        zerar->hide();
        tcodigo = new QLineEdit(this);
        tcodigo->setObjectName(QStringLiteral("tcodigo"));
        tcodigo->setReadOnly(true);
        thistorico = new QLineEdit(this);
        thistorico->setObjectName(QStringLiteral("thistorico"));
        thistorico->setMaxLength(50);
        thistorico->setToolTip(
            QStringLiteral("Nome do centro de custo. Ex: PAGAMENTO DE FUNCIONARIOS"));
        maiusculas(thistorico);
        tdespesa_receita = lista(this, QStringLiteral("tdespesa_receita"),
                                 {QStringLiteral("DESPESA"), QStringLiteral("RECEITA")});
        ativo = new TEvCheckBox(QStringLiteral("Ativo"), this);
        ativo->setChecked(true);
        tdespesa_operacional = lista(this, QStringLiteral("tdespesa_operacional"),
                                     {QStringLiteral("SIM"), QStringLiteral("NAO")});
        ttipo = lista(
            this, QStringLiteral("ttipo"),
            {QStringLiteral("VARIAVEIS"), QStringLiteral("FIXAS"), QStringLiteral("FINANCEIRAS")});
        timprimerecibo = lista(this, QStringLiteral("timprimerecibo"),
                               {QStringLiteral("SIM"), QStringLiteral("NAO")});
        // Index 1 is NAO, so a new centre prints no receipt unless the user asks for it.
        timprimerecibo->setCurrentIndex(1);
        ttotalprevisto = new TEvNumEdit(this);
        ttotalprevisto->setObjectName(QStringLiteral("ttotalprevisto"));
        ttotalprevisto->setDecimais(2);
        auto *categoria = new QGroupBox(QStringLiteral("Categoria"), this);
        auto *lc = new QHBoxLayout(categoria);
        r1 = new QRadioButton(QStringLiteral("Analítica"), categoria);
        r2 = new QRadioButton(QStringLiteral("Sintética"), categoria);
        r1->setChecked(true);
        lc->addWidget(r1);
        lc->addWidget(r2);
        // Next free grid row. The lambda captures it by reference and advances it, so the calls
        // below set the order of the fields on screen.
        int l = 0;
        const auto linha = [&](const QString &rotulo, QWidget *w, QWidget *extra = nullptr) {
            g->addWidget(new QLabel(rotulo, this), l, 0);
            g->addWidget(w, l, 1);
            if (extra) g->addWidget(extra, l, 2);
            ++l;
        };
        linha(QStringLiteral("Conta Pai:"), contapai, botaopai);
        linha(QStringLiteral("Sequência"), tsequencia, bnovonumero);
        g->addWidget(zerar, l++, 2);
        linha(QStringLiteral("Código"), tcodigo);
        linha(QStringLiteral("Histórico"), thistorico);
        linha(QStringLiteral("Tipo"), tdespesa_receita, ativo);
        linha(QStringLiteral("Incide no resultado"), tdespesa_operacional);
        linha(QStringLiteral("Tipo da Despesa:"), ttipo);
        linha(QStringLiteral("Imprime Recibo:"), timprimerecibo);
        linha(QStringLiteral("Total Previsto:"), ttotalprevisto);
        g->addWidget(categoria, l, 0, 1, 3);
        botoeseditor(*this, bsalva, bsai);
        connect(bnovonumero, &QPushButton::clicked, this, &Tfccusto::bnovonumeroClick);
        connect(botaopai, &QPushButton::clicked, this, &Tfccusto::botaopaiClick);
        connect(zerar, &QPushButton::clicked, this, &Tfccusto::ZerarClick);
        connect(bsalva, &QPushButton::clicked, this, &Tfccusto::bsalvaClick);
        // fechando must be set before close(): closing can take the focus from ttotalprevisto,
        // whose editingFinished would otherwise start a save while the user is leaving.
        connect(bsai, &QPushButton::clicked, this, [this] {
            if (geral) geral->clientccusto.close();
            fechando = true;
            close();
        });
        // textChanged also fires for setText and clear in code, so loading a record or calculating
        // a number shows the button, and ZerarClick hides it again.
        connect(tsequencia, &QLineEdit::textChanged, zerar,
                [this](const QString &t) { zerar->setVisible(!t.trimmed().isEmpty()); });
        // An income centre does not count in the operating result, so RECEITA forces NAO and locks
        // the list. Going back to DESPESA unlocks it but leaves NAO selected.
        connect(tdespesa_receita, &QComboBox::currentTextChanged, this, [this](const QString &t) {
            if (t == QLatin1String("RECEITA")) {
                tdespesa_operacional->setCurrentText(QStringLiteral("NAO"));
                tdespesa_operacional->setEnabled(false);
            } else {
                tdespesa_operacional->setEnabled(true);
            }
        });
        // Finishing the last field, by Enter or by leaving it, starts the save with its
        // confirmation. The checks keep this from happening while the form is hidden or closing.
        connect(ttotalprevisto, &QLineEdit::editingFinished, this, [this] {
            if (isVisible() && !fechando) bsalvaClick();
        });
        configurabotoes(*this);
        ajustaescala(*this);
        centralizaform(*this);
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
}

Tfccusto::~Tfccusto()
{
    if (fccusto == this) fccusto = nullptr;
    fechatabelas();
}

// FormShow runs on each showing, while FormActivate loads the record only on the first.
void Tfccusto::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
    FormActivate();
}

void Tfccusto::keyPressEvent(QKeyEvent *e)
{
    if (!teclaconsulta(*this, e, {})) QDialog::keyPressEvent(e);
}

// Escape goes through the bsai button, so it closes clientccusto and sets fechando as a click
// does. Repeats from a key held down are ignored.
void Tfccusto::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) {
        bsai->click();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void Tfccusto::FormShow()
{
    // A request to blank the sequence does not outlive the showing in which it was made.
    zerarsequencia = false;
    try {
        if (geral && !geral->clientccusto.active())
            geral->clientccusto.open(QStringLiteral("select * from ccusto where codigo=0"));
    } catch (const std::exception &) {
    }
}

void Tfccusto::FormActivate()
{
    // Loads once only: botaopaiClick later reuses retornoconsulta for a sequence, which must not
    // be read as a record code on another showing.
    if (carregado) return;
    carregado = true;
    if (retornoconsulta.trimmed().isEmpty()) return;
    // The conversion makes sure that only a number is joined to the SQL; text that is not a number
    // becomes 0.
    const QString codigo = QString::number(retornoconsulta.trimmed().toInt());
    try {
        Dataset q(&geral->conexao, QStringLiteral("ccusto"));
        if (insere) {
            q.open("select sequencia from ccusto where codigo=" + codigo);
            if (!q.isEmpty()) contapai->setText(q.fieldByName("sequencia").asString());
            // geralcontapai stands in when the chosen record is not found or has no sequence. It
            // is cleared afterwards so that the next insertion does not inherit it.
            if (contapai->text().trimmed().isEmpty()) contapai->setText(geralcontapai);
            geralcontapai.clear();
        } else {
            q.open("select * from ccusto where codigo=" + codigo);
            if (!q.isEmpty()) {
                // The centre's own sequence goes here until another parent is picked. When it is
                // not blank, it also lets bsalvaClick pass its first check after ZerarClick has
                // emptied tsequencia.
                contapai->setText(q.fieldByName("sequencia").asString());
                tcodigo->setText(q.fieldByName("codigo").asString());
                tsequencia->setText(q.fieldByName("sequencia").asString());
                bnovonumero->show();
                thistorico->setText(q.fieldByName("historico").asString());
                // Only the exact text SIM ticks the box; null or anything else leaves it unticked.
                ativo->setChecked(q.fieldByName("ativo").asString() == QLatin1String("SIM"));
                // Must come before tdespesa_operacional: selecting RECEITA fires the link that
                // sets NAO, and the stored value is applied after it.
                escolhe(tdespesa_receita, q.fieldByName("despesa_receita").asString());
                escolhe(tdespesa_operacional, q.fieldByName("despesa_operacional").asString());
                escolhe(ttipo, q.fieldByName("tipo").asString());
                escolhe(timprimerecibo, q.fieldByName("imprimerecibo").asString());
                ttotalprevisto->setValue(q.fieldByName("totalprevisto").asMoney());
                (q.fieldByName("categoria").asString() == QLatin1String("S") ? r2 : r1)
                    ->setChecked(true);
            }
        }
    } catch (const std::exception &e) {
        erro("Erro ao carregar dados: " + textoerro(e));
    }
    thistorico->setFocus();
}

// Asks planocontas for the next sequence under contapai, telling it whether the centre is
// synthetic. An exception becomes the error text, and an empty sequence is the one sign of
// failure. The message is shown here, so callers just stop on an empty result.
QString Tfccusto::proxima()
{
    planocontas::Novo novo;
    try {
        novo = planocontas::pnovac(planocontas::Arvore::Ccusto, contapai->text(), r2->isChecked());
    } catch (const std::exception &e) {
        novo.erro = textoerro(e);
    }
    if (novo.sequencia.isEmpty()) erro(novo.erro);
    return novo.sequencia;
}

// Changes the box only; the table is not touched until bsalvaClick.
void Tfccusto::bnovonumeroClick()
{
    if (contapai->text().trimmed().isEmpty()) return;
    const QString s = proxima();
    if (!s.isEmpty()) tsequencia->setText(s);
}

// Hands the query to the search form through the shared instrucaoconsulta and instrucaobase, and
// takes the answer from retornoconsulta. Here the answer is a sequence, not a code. Only synthetic
// centres (categoria S) that have a sequence are offered as parents.
void Tfccusto::botaopaiClick()
{
    movimentacao = QStringLiteral("CONTAPAI");
    try {
        instrucaoconsulta = "select sequencia,historico from ccusto where coalesce(sequencia," +
                            aspas + aspas + ")<>" + aspas + aspas + " and " +
                            "categoria=" + quoted(QStringLiteral("S")) + " order by sequencia";
        instrucaobase = QStringLiteral("select sequencia,historico from ccusto");
        mostraconsulta();
    } catch (const std::exception &) {
        aviso(QStringLiteral("Erro ao tentar exibir o formulário!"));
        return;
    }
    if (!retornoconsulta.trimmed().isEmpty()) contapai->setText(retornoconsulta);
}

void Tfccusto::ZerarClick()
{
    // The flag tells a sequence blanked on purpose from one that is merely missing, which
    // bsalvaClick would calculate.
    zerarsequencia = true;
    tsequencia->clear();
}

void Tfccusto::bsalvaClick()
{
    // One of the two is enough: an existing sequence can be kept, and a parent allows a new one to
    // be calculated.
    if (tsequencia->text().trimmed().isEmpty() && contapai->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("É preciso informar a conta pai para que eu possa calcular a nova "
                             "sequência"));
        return;
    }
    if (!confirma(QStringLiteral("Confirma a gravação desta conta? "), 310)) return;
    const QString categoria = r2->isChecked() ? QStringLiteral("S") : QStringLiteral("A");
    const QString ativotexto = ativo->isChecked() ? QStringLiteral("SIM") : QStringLiteral("NAO");
    QString sql;
    if (insere) {
        // An insertion calculates the number at the moment of saving, from the parent and category
        // then on screen, and replaces whatever the box showed.
        const QString s = proxima();
        if (s.isEmpty()) return;
        tsequencia->setText(s);
        try {
            // A sequence already in the table stops the insertion with the form still open, so
            // another parent can be chosen.
            Dataset existe(&geral->conexao, QStringLiteral("existe"));
            existe.open("select sequencia from ccusto where sequencia=" + quoted(s));
            if (!existe.isEmpty()) {
                erro("A sequência " + s + " já existe, escolha outra conta pai");
                return;
            }
        } catch (const std::exception &e) {
            erro("Erro na gravação do registro: " + textoerro(e));
            return;
        }
        // codigo is not among the columns, so its value is left to the database.
        sql = "insert into ccusto(sequencia,historico,despesa_receita,despesa_operacional,tipo,"
              "imprimerecibo,totalprevisto,categoria,ativo) values(" +
              quoted(s) + "," + quoted(thistorico->text()) + "," +
              quoted(tdespesa_receita->currentText()) + "," +
              quoted(tdespesa_operacional->currentText()) + "," + quoted(ttipo->currentText()) +
              "," + quoted(timprimerecibo->currentText()) + "," + ttotalprevisto->value().toSql() +
              "," + quoted(categoria) + "," + quoted(ativotexto) + ")";
    } else {
        // An alteration has three outcomes: a sequence in the box is kept, a blank one is
        // calculated under contapai, and one blanked by ZerarClick is saved blank.
        if (tsequencia->text().trimmed().isEmpty() && !zerarsequencia) {
            const QString s = proxima();
            if (s.isEmpty()) return;
            tsequencia->setText(s);
        }
        if (zerarsequencia) tsequencia->clear();
        sql = "update ccusto set historico=" + quoted(thistorico->text()) + "," +
              "sequencia=" + quoted(tsequencia->text()) + "," +
              "despesa_receita=" + quoted(tdespesa_receita->currentText()) + "," +
              "despesa_operacional=" + quoted(tdespesa_operacional->currentText()) + "," +
              "tipo=" + quoted(ttipo->currentText()) + "," +
              "imprimerecibo=" + quoted(timprimerecibo->currentText()) + "," +
              "totalprevisto=" + ttotalprevisto->value().toSql() + "," +
              "categoria=" + quoted(categoria) + "," + "ativo=" + quoted(ativotexto) +
              " where codigo=" + QString::number(tcodigo->text().trimmed().toInt());
    }
    if (!gravabanco(sql)) erro(QStringLiteral("Erro na gravação do registro"));
    // Set before close() so that ttotalprevisto losing the focus does not start a second save.
    fechando = true;
    close();
}
