/*
 * Loads one row of planoc into a form and writes it back as an insert or an update. The opener
 * sets insere and leaves an account code in retornoconsulta before the form shows, because the
 * first showEvent runs FormActivate once and reads both there. In an insert that code is the
 * parent's; otherwise it is the account being altered. The first digit of the position then limits
 * the revenue or expense choice, and bsalvaClick turns the controls into SQL after a confirmation.
 */
#include "uplanoc.h"

#include "campos.h"
#include "planocontas.h"

#include "core/dataset.h"
#include "core/dialogos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evcheckbox.h"
#include "core/widgets/speedbutton.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

Tfplanoc *fplanoc = nullptr;

// Exceptions end in a message here and do not reach the caller, so creating the editor still
// yields an object when building the controls fails half way.
Tfplanoc::Tfplanoc(QWidget *parent)
    : QDialog(parent)
{
    fplanoc = this;
    setObjectName(QStringLiteral("fplanoc"));
    setWindowTitle(QStringLiteral("Plano de contas da empresa"));
    try {
        QGridLayout *g = molduraeditor(*this, QStringLiteral("Plano de contas da empresa"));
        tcodigo = new QLineEdit(this);
        tcodigo->setObjectName(QStringLiteral("tcodigo"));
        tcodigo->setReadOnly(true);
        contapai = new QLineEdit(this);
        contapai->setObjectName(QStringLiteral("contapai"));
        contapai->setReadOnly(true);
        contapai->setMaxLength(10);
        tdescricao = new QLineEdit(this);
        tdescricao->setObjectName(QStringLiteral("tdescricao"));
        tdescricao->setMaxLength(80);
        maiusculas(tdescricao);
        auto *tipo = new QGroupBox(QStringLiteral("Tipo da Conta"), this);
        auto *lt = new QHBoxLayout(tipo);
        r1 = new QRadioButton(QStringLiteral("Receita"), tipo);
        r2 = new QRadioButton(QStringLiteral("Despesa"), tipo);
        lt->addWidget(r1);
        lt->addWidget(r2);
        auto *categoria = new QGroupBox(QStringLiteral("Categoria"), this);
        auto *lc = new QHBoxLayout(categoria);
        r3 = new QRadioButton(QStringLiteral("Analítica"), categoria);
        r4 = new QRadioButton(QStringLiteral("Sintética"), categoria);
        r3->setToolTip(QStringLiteral("Contas que podem receber movimentação"));
        r4->setToolTip(QStringLiteral("Agrupamento / Contas totalizadoras"));
        lc->addWidget(r3);
        lc->addWidget(r4);
        // Starting state of a new account: expense, analytic, active. FormActivate overrides it
        // from the parent's position or from the row being altered.
        r2->setChecked(true);
        r3->setChecked(true);
        tativo = new TEvCheckBox(QStringLiteral("Ativo"), this);
        tativo->setChecked(true);
        g->addWidget(new QLabel(QStringLiteral("Código"), this), 0, 0);
        g->addWidget(tcodigo, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Conta Pai:"), this), 1, 0);
        g->addWidget(contapai, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("Descrição:"), this), 2, 0);
        g->addWidget(tdescricao, 2, 1);
        g->addWidget(tipo, 3, 0, 1, 2);
        g->addWidget(categoria, 4, 0, 1, 2);
        g->addWidget(tativo, 5, 1);
        // Has to precede the connects below, as bsalva and bsai get their buttons here.
        botoeseditor(*this, bsalva, bsai);
        // clicked comes from the operator and not from setChecked, so loading a row does not move
        // the focus through these connections.
        for (QRadioButton *r : {r1, r2, r3, r4})
            connect(r, &QRadioButton::clicked, tdescricao, [this] { tdescricao->setFocus(); });
        connect(bsalva, &QPushButton::clicked, this, &Tfplanoc::bsalvaClick);
        connect(bsai, &QPushButton::clicked, this, &QWidget::close);
        configurabotoes(*this);
        ajustaescala(*this);
        centralizaform(*this);
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
}

Tfplanoc::~Tfplanoc()
{
    // Cleared only while it still points here, so a newer editor that has taken the global keeps
    // it.
    if (fplanoc == this) fplanoc = nullptr;
}

void Tfplanoc::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A dialog gets a show event each time it is shown again; loading twice would overwrite what
    // the operator has typed.
    if (mostrado) return;
    mostrado = true;
    FormActivate();
}

void Tfplanoc::keyPressEvent(QKeyEvent *e)
{
    if (!teclaconsulta(*this, e, {})) QDialog::keyPressEvent(e);
}

void Tfplanoc::keyReleaseEvent(QKeyEvent *e)
{
    if (!escfecha(*this, e)) QDialog::keyReleaseEvent(e);
}

// Revenue accounts live under 1 and 4, expenses under 2 and 3.
void Tfplanoc::tipopelopai()
{
    const QString d = contapai->text().left(1);
    r1->setEnabled(true);
    r2->setEnabled(true);
    if (d == QLatin1String("1") || d == QLatin1String("4")) {
        r1->setChecked(true);
        r2->setEnabled(false);
    } else if (d == QLatin1String("2") || d == QLatin1String("3")) {
        r2->setChecked(true);
        r1->setEnabled(false);
    }
}

void Tfplanoc::FormActivate()
{
    if (retornoconsulta.trimmed().isEmpty()) return;
    // Going through a number keeps the SQL condition numeric: " 12 " becomes 12 and text that is
    // no number becomes 0.
    const QString codigo = QString::number(retornoconsulta.trimmed().toInt());
    try {
        Dataset q(&geral->conexao, QStringLiteral("planoc"));
        if (insere) {
            // The code is the parent's, so only its position is shown and tcodigo stays empty; the
            // insert does not use it.
            q.open("select sequencia from planoc where codigo=" + codigo);
            if (!q.isEmpty()) contapai->setText(q.fieldByName("sequencia").asString());
            tipopelopai();
        } else {
            q.open("select * from planoc where codigo=" + codigo);
            if (!q.isEmpty()) {
                // When altering, this field shows the account's own position, and tipopelopai
                // judges the type by that.
                contapai->setText(q.fieldByName("sequencia").asString());
                tipopelopai();
                tcodigo->setText(q.fieldByName("codigo").asString());
                tdescricao->setText(q.fieldByName("descricao").asString());
                // The stored type has the last word over the choice tipopelopai has just made, as
                // setChecked works on a disabled button too. Whatever is not "R" counts as an
                // expense, and whatever is not "S" in categoria as analytic.
                r2->setChecked(true);
                if (q.fieldByName("tipo").asString() == QLatin1String("R")) r1->setChecked(true);
                (q.fieldByName("categoria").asString() == QLatin1String("S") ? r4 : r3)
                    ->setChecked(true);
                tativo->setChecked(q.fieldByName("ativo").asString() == QLatin1String("SIM"));
            }
        }
    } catch (const std::exception &e) {
        erro("Erro ao carregar dados: " + textoerro(e));
    }
    tdescricao->setFocus();
}

void Tfplanoc::bsalvaClick()
{
    const QString tipo = r1->isChecked() ? QStringLiteral("R") : QStringLiteral("D");
    const QString categoria = r3->isChecked() ? QStringLiteral("A") : QStringLiteral("S");
    const QString ativo = tativo->isChecked() ? QStringLiteral("SIM") : QStringLiteral("NAO");
    if (!confirma(QStringLiteral("Confirma a gravação desta conta? "), 310)) return;
    QString sql;
    if (insere) {
        planocontas::Novo novo;
        try {
            // The position is asked for only after the confirmation. An exception is turned into
            // novo.erro, so it leaves by the same way as a refusal: an empty sequencia shows the
            // text and keeps the form open with what was typed.
            novo =
                planocontas::pnovac(planocontas::Arvore::Plano, contapai->text(), r4->isChecked());
        } catch (const std::exception &e) {
            novo.erro = textoerro(e);
        }
        if (novo.sequencia.isEmpty()) {
            erro(novo.erro);
            return;
        }
        // codigo is not among the columns, so the table itself has to supply it.
        sql = "insert into planoc(sequencia,descricao,tipo,categoria,ativo) values(" +
              quoted(novo.sequencia) + "," + quoted(tdescricao->text()) + "," + quoted(tipo) + "," +
              quoted(categoria) + "," + quoted(ativo) + ")";
    } else {
        sql = "update planoc set descricao=" + quoted(tdescricao->text()) + "," +
              "tipo=" + quoted(tipo) + ",categoria=" + quoted(categoria) +
              ",ativo=" + quoted(ativo) +
              " where codigo=" + QString::number(tcodigo->text().trimmed().toInt());
    }
    if (!gravabanco(sql)) erro(QStringLiteral("Erro na gravação do registro"));
    close();
}
