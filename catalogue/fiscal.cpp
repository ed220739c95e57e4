// The product form's fiscal fields: code combos and their hidden edits, the ICMS panel rules,
// the tax presets and the CFOP, NCM, CEST and NBS checks.
#include "sqlproduto.h"
#include "uprodutos.h"
#include "dadosform.h"

#include "inconsistencias.h"

#include "core/dataset.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "fiscal/tax/reformatributaria.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>

namespace {

// Order and start selection of the combo positioning: combo, start on the first item, only
// when the code is not empty.
struct Posicao
{
    const char *combo;
    bool primeiro;
    // When true, an empty code leaves the start selection alone; when false, a text code is
    // searched for even if empty, and the result replaces the start selection.
    bool sevazio;
};
// Rows are handled in this order by mudasituacao; a name that is not registered in m_combos is
// passed over.
const Posicao posicoes[] = {
    {"motivoicmdesoneracao", true, true},
    {"medcontrole", true, true},
    {"medtarja", false, true},
    {"genero", false, false},
    {"situacaotributariaiss", false, false},
    {"situacao_trib", false, false},
    {"cstentrada", false, false},
    {"sittributariaipi", false, false},
    {"situacaopis", false, false},
    {"cofins", false, false},
    {"situacaopisentrada", true, false},
    {"situacaocofinsentrada", true, false},
    {"bccofins", true, false},
    {"bcpis", true, false},
    {"creditopis", true, false},
    {"creditocofins", true, false},
    {"bpis435", true, false},
    {"bcofins435", true, false},
    {"indicador", false, false},
    {"origem", false, false},
    {"codigocontaanalitica", false, false},
    {"dentroestado", false, false},
    {"foraestado", false, false},
};

// Compared with the first three characters of the tax situation. "300" is listed, but
// escondepainel overrides it by the store's regime.
const QStringList semicmspainel = {"060", "160", "260", "360", "460", "560", "660", "760",
                                   "860", "960", "040", "140", "240", "041", "141", "241",
                                   "050", "150", "103", "203", "300", "400", "250"};

} // namespace

// Empty without geral, so a comparison with "1" then fails and callers take the branch of the
// other regimes.
QString Tfprodutos::crt() const
{
    return geral ? tiraacentos(dadoloja("crt")).trimmed() : QString();
}

// Goes from the stored codes to the combos, the reverse of combomudou. While m_sincronizando is
// set, moving a combo does not write back into its edit; the earlier value is put back at the end,
// so a caller that had already set the flag keeps it set.
void Tfprodutos::mudasituacao()
{
    const bool antes = m_sincronizando;
    m_sincronizando = true;
    for (const Posicao &p : posicoes) {
        const auto it = m_combos.constFind(QString::fromLatin1(p.combo));
        if (it == m_combos.cend()) continue;
        QComboBox *c = it->combo;
        // A numeric edit holding zero counts as having no code, while 12 becomes "12" without
        // decimals. A text edit is taken as it stands.
        TEvNumEdit *numero = num(it->edit);
        const QString codigo = numero ? (numero->value().isZero()
                                             ? QString()
                                             : QString::number(numero->value().toDouble(), 'f', 0))
                                      : edit(it->edit)->text();
        // Every combo is reset before the search, so one whose code is empty does not go on
        // showing the choice of the product seen before.
        c->setCurrentIndex(p.primeiro && c->count() > 0 ? 0 : -1);
        const bool funcao = numero != nullptr;
        if (funcao && codigo.isEmpty()) continue;
        if (p.sevazio && codigo.trimmed().isEmpty()) continue;
        int achado = -1;
        for (int i = 0; i < c->count(); ++i) {
            const QString item = c->itemText(i);
            bool igual;
            // Numeric codes are compared as numbers: an item "7 - ..." is cut to "7 -" and read as
            // 7, so padding and leading zeros do not matter. Text codes are compared over the
            // first n characters, with blanks trimmed for situacao_trib alone.
            if (funcao)
                igual = sonumeros(item.left(3)).toInt() == codigo.trimmed().toInt();
            else if (it->combo->objectName() == QLatin1String("situacao_trib"))
                igual = item.trimmed().left(it->n) == codigo.trimmed().left(it->n);
            else
                igual = item.left(it->n) == codigo.left(it->n);
            if (igual) {
                achado = i;
                break;
            }
        }
        // With no match this is -1, which clears the combo even if it started on its first item.
        c->setCurrentIndex(achado);
    }
    m_sincronizando = antes;
}

// Copies the code at the start of the chosen item into the combo's edit, then runs the rule that
// depends on that field. The edit has to be written first, because the IPI and ref_ rules read the
// code from it and not from the combo.
void Tfprodutos::combomudou(const QString &nome)
{
    if (m_sincronizando) return;
    const auto it = m_combos.constFind(nome);
    if (it == m_combos.cend()) return;
    try {
        const QString texto = it->combo->currentText();
        // Numeric edits take the first n characters as a value. Text edits other than genero and
        // the tref_ ones keep the blanks of a short code, since mudasituacao compares those n
        // characters exactly when it looks for the item again.
        if (TEvNumEdit *n = num(it->edit))
            n->setValue(Money::fromText(texto.left(it->n).trimmed()));
        else if (QLineEdit *e = edit(it->edit))
            e->setText(it->edit.startsWith("tref_") || nome == QLatin1String("genero")
                           ? texto.left(it->n).trimmed()
                           : texto.left(it->n));
        if (nome == QLatin1String("situacao_trib"))
            escondepainel();
        else if (nome == QLatin1String("sittributariaipi"))
            sittributariaipiChange();
        else if (nome == QLatin1String("ref_cst"))
            ref_cstChange();
        else if (nome == QLatin1String("ref_cstregular"))
            ref_cstregularChange();
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}

// Works from the combo when it has a selection and otherwise from the edit, so it also serves a
// code that matches no item. A selected combo wins and is copied to the edit.
void Tfprodutos::escondepainel()
{
    const QString t = combo("situacao_trib")->currentIndex() >= 0
                          ? combo("situacao_trib")->currentText().left(3)
                          : edit("tsituacao_tributaria")->text().left(3);
    if (combo("situacao_trib")->currentIndex() >= 0) edit("tsituacao_tributaria")->setText(t);
    const QString regime = crt();
    // The credit rate is shown or hidden under regime "1" alone; under another regime its
    // visibility stays as it was.
    if (regime == QLatin1String("1")) {
        const bool esconde = t == QLatin1String("202") || t == QLatin1String("203");
        num("taliquotacredito")->setVisible(!esconde);
        labelaliquotacredito->setVisible(!esconde);
    }
    combo("ttipocsosn900")->setEnabled(t.trimmed() == QLatin1String("900"));
    bool esconde = semicmspainel.contains(t);
    // The regime decides for "300": under "1" the panel is hidden, under any other it is shown,
    // whereas "060" hides it in both cases.
    if (t == QLatin1String("300")) esconde = regime == QLatin1String("1");
    painelimposto->setVisible(!esconde);
    // A hidden panel must not keep a rate the user can no longer see, so the outgoing ICMS goes to
    // zero with it.
    if (esconde) num("ticms_saida")->setValue(Money());
}

// Four codes leave the IPI rate open for typing. Any other, an empty one included, zeroes the rate
// and locks its edit.
void Tfprodutos::sittributariaipiChange()
{
    const QString c = edit("tsituacao_tributariaipi")->text().trimmed();
    const bool comaliquota = QStringList{"00", "49", "50", "99"}.contains(c);
    if (!comaliquota) num("tipi")->setValue(Money());
    num("tipi")->setEnabled(comaliquota);
}

// The regular group is hidden first and comes back for code "550" only. That test runs even when
// loading the list failed, because the error is shown and the method goes on.
void Tfprodutos::ref_cstChange()
{
    gruporegular->setVisible(false);
    try {
        carregacclastrib(edit("tref_cst")->text(), *combo("ref_cclastrib"));
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
    if (edit("tref_cst")->text() == QLatin1String("550")) gruporegular->setVisible(true);
}

void Tfprodutos::ref_cstregularChange()
{
    try {
        carregacclastrib(edit("tref_cstregular")->text(), *combo("ref_cclastribregular"));
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}

// Refills both preset combos from the same rows, each starting with a blank item. Clearing and
// filling a combo changes its current item, so m_sincronizando is held to keep combomudou from
// overwriting the product's codes. The product's own presets are not selected here; mudasituacao
// does that from the edits.
void Tfprodutos::carregafuncoes()
{
    if (!geral) return;
    const bool antes = m_sincronizando;
    m_sincronizando = true;
    QComboBox *dentro = combo("dentroestado"), *fora = combo("foraestado");
    for (QComboBox *c : {dentro, fora}) {
        c->clear();
        c->addItem(QStringLiteral(" "));
    }
    try {
        Dataset &f = geral->clifuncoes;
        f.close();
        abre(f, "select * from funcoes order by codigo");
        // Brazilian format whatever the station's locale: 1234.5 is shown as "1.234,50".
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        const auto numero = [&](const char *campo) {
            return br.toString(f.fieldByName(campo).asMoney().toDouble(), 'f', 2);
        };
        for (f.first(); !f.eof(); f.next()) {
            // A row that cannot be read is skipped and the rest still load; the outer catch keeps
            // the items added before a failure of the query itself.
            try {
                const QString texto =
                    (f.fieldByName("descricao").asString().trimmed() +
                     "  ST: " + f.fieldByName("st").asString() + " Alíq: " + numero("aliquota") +
                     " Redução: " + numero("reducao") + " MVA: " + numero("mva") +
                     " CFOP: " + f.fieldByName("CFOP").asString().trimmed() +
                     " CSOSN: " + f.fieldByName("CSOSN").asString().trimmed())
                        .left(90);
                // The code goes in front after the text was cut to 90 characters, so the cut never
                // reaches the code that mudasituacao and combomudou read.
                const QString item = f.fieldByName("codigo").asString() + " - " + texto;
                dentro->addItem(item);
                fora->addItem(item);
            } catch (...) {
            }
        }
        f.close();
    } catch (...) {
    }
    m_sincronizando = antes;
}

// Refills the account combo and selects the product's account again from its edit. If the query
// fails, the blank item is still added and the flag is still restored.
void Tfprodutos::carregacontas()
{
    if (!geral) return;
    QComboBox *c = combo("codigocontaanalitica");
    const bool antes = m_sincronizando;
    m_sincronizando = true;
    c->clear();
    try {
        Dataset q(&geral->conexao, "sqlcontas");
        // The code is padded or cut to exactly 20 characters, so the first 20 of any item are its
        // account code, however short the code is.
        abre(q, "select codigo,nomeconta from pcontas");
        for (q.first(); !q.eof(); q.next())
            c->addItem(q.fieldByName("codigo").asString().leftJustified(20, u' ', true) + " - " +
                       q.fieldByName("nomeconta").asString());
    } catch (...) {
    }
    c->addItem(QStringLiteral(" "));
    const QString conta = edit("tcodigocontaanalitica")->text().left(20);
    // Adding to an empty combo selects its first item; without this reset a product with no
    // account would seem to have the first one.
    c->setCurrentIndex(-1);
    for (int i = 0; i < c->count(); ++i)
        if (!conta.trimmed().isEmpty() && c->itemText(i).left(20).trimmed() == conta.trimmed()) {
            c->setCurrentIndex(i);
            break;
        }
    m_sincronizando = antes;
}

namespace {

// The CFOP of a mask edit as the CFOP table keys it, or empty when no digit was typed.
QString cfopdoedit(const QLineEdit &e)
{
    // The text may hold only the mask's punctuation, so emptiness is judged by digits: "." counts
    // as empty, while "5.102" loses its point and goes on as "5102".
    const QString t = e.text();
    bool digito = false;
    for (QChar c : t)
        digito = digito || c.isDigit();
    if (!digito) return {};
    return cfopnormalizado(QString(t).remove(u'.'));
}

} // namespace

// Returns false only when the query ran and found no row, and then focus goes back to the edit. An
// empty CFOP, a missing geral or a database error gives true, so the user is not held in the
// field. The selection must end in "cfop=", since the quoted code is appended to it, and must
// bring descricao.
bool Tfprodutos::conferecfop(QLineEdit *e, QLabel *rotulo, const QString &selecao)
{
    const QString cfop = cfopdoedit(*e);
    if (cfop.isEmpty() || !geral) return true;
    try {
        Dataset &q = geral->clientcfop;
        q.close();
        abre(q, selecao + quoted(cfop));
        if (q.isEmpty()) {
            erro(QStringLiteral("Cfop não encontrado"));
            e->setFocus();
            return false;
        }
        e->setText(cfop);
        rotulo->setText(q.fieldByName("descricao").asString());
    } catch (const std::exception &ex) {
        erro("Erro: " + textoerro(ex));
    }
    return true;
}

bool Tfprodutos::tcfopExit()
{
    QLineEdit *e = edit("tcfop");
    descricaocfop->clear();
    // Refused before any lookup: "6.102" is cleared with a message, while "5.102" goes on to the
    // table.
    if (e->text().trimmed().startsWith(u'6')) {
        erro(QStringLiteral("Informe um cfop para ser usado dentro do estado"));
        e->clear();
        e->setFocus();
        return false;
    }
    return conferecfop(e, descricaocfop, QStringLiteral("Select descricao from CFOP where cfop="));
}

bool Tfprodutos::tcfopentradaExit()
{
    descricaocfopentrada->clear();
    return conferecfop(edit("tcfopentrada"), descricaocfopentrada,
                       QStringLiteral("Select descricao from CFOP where cfop="));
}

bool Tfprodutos::tcfopforaestadoExit()
{
    QLineEdit *e = edit("tcfopforaestado");
    // Three characters or fewer count as not filled in, so the field can be left without a check.
    if (e->text().trimmed().size() <= 3) return true;
    return conferecfop(e, descricaocfop1, QStringLiteral("Select * from CFOP where cfop="));
}

void Tfprodutos::tcodigoncmExit()
{
    if (edit("tcodigoncm")->text().trimmed().isEmpty()) return;
    capturancm();
}

// Leaves only the digits of the NCM in the edit, then brings its name and four tax rates from the
// table. A null rate comes as zero through the coalesce.
void Tfprodutos::capturancm()
{
    QLineEdit *e = edit("tcodigoncm");
    const QString ncm = sonumeros(e->text()).trimmed();
    e->setText(ncm);
    if (ncm.isEmpty() || !geral) return;
    nomencm->clear();
    Dataset q(&geral->conexao, "sqlncm");
    abre(q, "Select nome,coalesce(aliqnac,0) as aliqnac,coalesce(aliqimp,0) as aliqimp,"
            "coalesce(aliqestadual,0) as aliqestadual,coalesce(aliqmunicipal,0) as aliqmunicipal "
            "from ncm where codncm=" +
                quoted(ncm));
    if (!q.isEmpty()) {
        nomencm->setText(q.fieldByName("nome").asString());
        num("taliquotaibpt")->setValue(q.fieldByName("aliqnac").asMoney());
        num("taliquotaibptimportacao")->setValue(q.fieldByName("aliqimp").asMoney());
        num("taliquotaibptestadual")->setValue(q.fieldByName("aliqestadual").asMoney());
        num("taliquotaibptmunicipal")->setValue(q.fieldByName("aliqmunicipal").asMoney());
        return;
    }
    // An unknown NCM is only announced and the typed code stays. "00000000" is accepted without a
    // message.
    if (ncm != QLatin1String("00000000"))
        erro(QStringLiteral("Código do NCM não encontrado na tabela do sistema! Este aviso é só "
                            "um informativo!"));
}

void Tfprodutos::tcestExit()
{
    // typed as published ("28.038.00"), looked up and kept as its digits
    edit("tcest")->setText(codigosempontos(edit("tcest")->text()));
    const QString cest = edit("tcest")->text().trimmed();
    if (cest.isEmpty() || !geral) return;
    try {
        sqldiversos.close();
        abre(sqldiversos, "Select descricao,ncm from tabcest where cest=" + quoted(cest));
        if (sqldiversos.isEmpty()) {
            aviso(QStringLiteral(
                "CEST não encontrado na tabela do sistema! Este aviso é só um informativo!"));
            return;
        }
        nomecest->setText(sqldiversos.fieldByName("descricao").asString());
        const QString ncmcest = sqldiversos.fieldByName("ncm").asString();
        const QString ncm = edit("tcodigoncm")->text().trimmed();
        // The warning needs both sides filled in. The match is by substring, so a table entry may
        // hold several NCMs: with "1006,1901", an edit of "1901" passes and "2203" warns.
        if (!ncmcest.trimmed().isEmpty() && !ncm.isEmpty() && !ncmcest.contains(ncm))
            aviso(QStringLiteral(
                "Não existe referência do NCM da tabela CEST com o NCM registrado no sistema"));
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}

// Clears the description first, so an empty, unknown or failed lookup leaves it blank with no
// message.
void Tfprodutos::capturanbs()
{
    labeldescricaonbs->clear();
    const QString nbs = edit("tcodigonbs")->text().trimmed();
    if (nbs.isEmpty() || !geral) return;
    try {
        Dataset q(&geral->conexao, "sqldiversos");
        abre(q, "select descricao from tabnbs where nbs=" + quoted(nbs));
        if (!q.isEmpty()) labeldescricaonbs->setText(q.fieldByName("descricao").asString());
    } catch (...) {
    }
}

// mostraconsulta takes no arguments: the query and the kind of search are set beforehand.
// FormActivate runs only if the search window did not fail.
void Tfprodutos::bpesquisanbsClick()
{
    instrucaoconsulta = QStringLiteral("select nbs,descricao FROM tabnbs ");
    instrucaobase = QStringLiteral("select nbs,descricao FROM tabnbs ");
    movimentacao = QStringLiteral("CONSULTA_NBS");
    try {
        mostraconsulta();
    } catch (...) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de Consultas!!"));
        return;
    }
    FormActivate();
}

// Opening page 0 or page 4 switches between ICMS with IPI and ISS; the other pages leave that
// choice as it is. Pages are enabled before the focus moves, because a disabled field cannot take
// it.
void Tfprodutos::pagecontrol1Change(int pagina)
{
    QWidget *icms = pagecontrol1->widget(0), *ipi = pagecontrol1->widget(1),
            *paginaiss = pagecontrol1->widget(4);
    const auto foca = [](QWidget *w) {
        if (w && w->isEnabled()) w->setFocus();
    };
    // A product takes ICMS and IPI or ISS: the page of the one chosen is the one open.
    if (pagina == 0) {
        paginaiss->setEnabled(false);
        icms->setEnabled(true);
        ipi->setEnabled(true);
        foca(combo("situacao_trib"));
    } else if (pagina == 1) {
        foca(combo("sittributariaipi"));
    } else if (pagina == 2) {
        foca(combo("situacaopis"));
    } else if (pagina == 3) {
        foca(combo("cofins"));
    } else if (pagina == 4) {
        paginaiss->setEnabled(true);
        icms->setEnabled(false);
        ipi->setEnabled(false);
        foca(combo("situacaotributariaiss"));
    }
}

// Called with the name of the field being left, it moves on from the last field of one tax page to
// the first of the next. Any other name leaves the page as it is.
void Tfprodutos::proximapaginafiscal(const QString &saindo)
{
    int pagina = -1;
    QWidget *foco = nullptr;
    if (saindo == QLatin1String("tcustofixoentrada")) {
        pagina = 1;
        foco = combo("sittributariaipi");
    } else if (saindo == QLatin1String("tcodigoenquadramentoipi")) {
        pagina = 2;
        foco = combo("situacaopis");
    } else if (saindo == QLatin1String("bcpis")) {
        pagina = 3;
        foco = combo("cofins");
    } else if (saindo == QLatin1String("bccofins")) {
        // A service goes on to its ISS; goods, whose ISS page is closed, to the presets.
        const bool iss = pagecontrol1->widget(4)->isEnabled();
        pagina = iss ? 4 : 5;
        foco = iss ? combo("situacaotributariaiss") : combo("dentroestado");
    }
    if (pagina < 0) return;
    // The page is opened before the focus is set, since a field on a page not shown cannot take
    // the keyboard.
    pagecontrol1->setCurrentIndex(pagina);
    if (foco && foco->isEnabled()) foco->setFocus();
}

// An ISS rate above zero clears the outgoing ICMS, so the product does not carry both; a zero ISS
// leaves the ICMS alone.
void Tfprodutos::issExit()
{
    if (iss->value() > Money()) num("ticms_saida")->setValue(Money());
}
