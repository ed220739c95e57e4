// The product form's Save: the checks in their order, then the save and what follows it.
#include "sqlproduto.h"
#include "uprodutos.h"

#include "gravacaoproduto.h"
#include "inconsistencias.h"

#include "codigosbarras.h"
#include "dadosform.h"

#include "core/cadastro.h"
#include "core/documentos.h"
#include "core/erros.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uaguarde.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/upega.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evnumedit.h"
#include "stock/utrans.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>

// Puts the description through tiraacentos in the editor itself, so the later steps and the record
// use the converted text. Returns false only when an enabled description is blank.
bool Tfprodutos::regrasdescricao()
{
    QLineEdit *d = edit("tdescricao");
    d->setText(tiraacentos(d->text()));
    // A disabled field is not demanded, since the operator could not fill it in.
    if (d->isEnabled() && d->text().trimmed().isEmpty()) {
        erro(QStringLiteral("A descrição é um campo obrigatório"));
        d->setFocus();
        return false;
    }
    // Only an inclusion fills the two derived descriptions, and only where they are empty:
    // "PARAFUSO SEXTAVADO ZINCADO" gives the short form "PARAFUSO SEXTAVADO Z", its first 20
    // characters. When an existing product is edited, a field emptied on purpose stays empty.
    if (movbanco == QLatin1String("I")) {
        if (edit("tdescricaoabv")->text().isEmpty())
            edit("tdescricaoabv")->setText(d->text().left(20));
        if (edit("tdescricaonf")->text().isEmpty()) edit("tdescricaonf")->setText(d->text());
    }
    return true;
}

// Refuses a reference that belongs to another product, but only with PARAM60 on. A blank reference
// passes, so many products may have none.
bool Tfprodutos::regrasreferencia()
{
    QLineEdit *r = edit("treferencia");
    const QString referencia = r->text().trimmed();
    if (referencia.isEmpty() || !geral || !parametroligado(geral->clientparam, "PARAM60"))
        return true;
    try {
        Dataset q(&geral->conexao, "sqlprodutos");
        abre(q, "Select codigo from PRODUTOS where REFERENCIA=" + quoted(referencia));
        // Finding the product's own row is no conflict, hence the comparison of codes. A product
        // not yet numbered has an empty code, so a row found with a code of its own counts as
        // another product's.
        if (!q.isEmpty() &&
            q.fieldByName("codigo").asString().trimmed() != edit("tcodigo")->text().trimmed()) {
            erro(QStringLiteral("Esta referencia já existe no cadastro"));
            r->clear();
            r->setFocus();
            return false;
        }
    } catch (const std::exception &e) {
        // A failed lookup is shown but does not block: the method goes on to return true and the
        // save continues.
        erro("Erro: " + textoerro(e));
    }
    return true;
}

// Collects the fiscal fields into DadosFiscais and lets linhasinconsistencia judge them. True
// means that it returned no lines; otherwise they are shown and the save stops. On the way it also
// updates the code editors from their lists.
bool Tfprodutos::relatorio()
{
    // Each code as its list shows it. A stored code that no item has left its list with
    // nothing chosen: it is emptied only where the report then names the field missing (PIS
    // and COFINS outside the simplified regime), so the save stops and the operator chooses
    // one. Anywhere else the report has no line for it and the save would erase it unseen:
    // the stored code stays.
    DadosFiscais d;
    d.crt = crt();
    const bool piscofinsrelatados = !regimesimplificado(d.crt);
    // The code is the first n characters of the chosen item: with n at 3, an item that begins with
    // 060 puts 060 in the editor.
    const auto copia = [this](const char *c, const char *e, int n, bool relatado) {
        QComboBox *l = combo(c);
        if (l->currentIndex() >= 0)
            edit(e)->setText(l->currentText().left(n));
        else if (relatado)
            edit(e)->clear();
    };
    copia("situacao_trib", "tsituacao_tributaria", 3, false);
    copia("cstentrada", "tcstentrada", 3, false);
    copia("sittributariaipi", "tsituacao_tributariaipi", 2, false);
    copia("cofins", "tcofins", 2, piscofinsrelatados);
    copia("situacaopis", "tpis", 2, piscofinsrelatados);
    copia("genero", "tcodgenero", 2, false);
    // Read only after the copies above, because the PIS, COFINS and tax situation editors receive
    // their codes there.
    d.ncm = edit("tcodigoncm")->text();
    d.pis = edit("tpis")->text();
    d.cofins = edit("tcofins")->text();
    d.perpis = num("tperpis")->value();
    d.percofins = num("tpercofins")->value();
    d.cfop = edit("tcfop")->displayText();
    d.cst = edit("tsituacao_tributaria")->text();
    d.icms = num("ticms_saida")->value();
    d.reducao = num("treducao_base")->value();
    d.modalidade = num("tmodalidadebasedecalculo")->text();
    d.mva = num("tmvasubstituicao")->value();
    d.aliquotapauta = num("taliquotadapauta")->value();
    d.valorpauta = num("tvalordapauta")->value();
    d.iss = num("tiss")->value();
    // The cfop table tells whether the operation is one of tax substitution. A failed lookup is
    // swallowed: the report still runs, with that flag as DadosFiscais had it.
    try {
        Dataset &c = geral->clientcfop;
        c.close();
        const QString cfop = edit("tcfop")->text();
        abre(c, "Select * from cfop where cfop=" + quoted(cfopnormalizado(cfop)));
        d.cfopsubstituicao = !c.isEmpty() && c.fieldByName("substituido").asString().trimmed() ==
                                                 QLatin1String("SIM");
        c.close();
    } catch (...) {
    }
    const QString linhas = linhasinconsistencia(d);
    if (linhas.trimmed().isEmpty()) return true;
    QString resposta;
    // The answer is not examined: whatever the operator replies, the result is false and the
    // product is not saved.
    pergunta(QString(), cabecalhoinconsistencia(d.crt) + linhas, 2, resposta);
    return false;
}

// Compares each text with the size its field can hold and stops at the first that exceeds it, so
// the operator corrects one field at a time.
bool Tfprodutos::camposcabem()
{
    for (const CampoForm &c : camposproduto()) {
        const int maximo = caracteresdocampo(c);
        QWidget *w = m_controles.value(c.nome.toLower());
        // A maximum of zero or less means there is no limit to check; a field without a control on
        // the form is skipped too.
        if (maximo <= 0 || !w) continue;
        QString texto;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // These codes pass through codigosempontos before they are measured, and the result
            // returns to the editor, so the length checked is that of the text to be saved.
            if (c.tipo == QLatin1String("p")) e->setText(codigosempontos(e->text()));
            texto = e->text();
        } else if (auto *r = qobject_cast<QPlainTextEdit *>(w)) {
            texto = r->toPlainText();
        }
        // A control that is neither of the two text kinds leaves texto empty and so passes.
        if (texto.size() <= maximo) continue;
        {
            // the field is shown and focused for the refusal alone: the tab's and the fields'
            // own checks wait for the operator to move on
            const QScopedValueRollback<bool> quieto(m_sincronizando, true);
            // The tab comes first, since a field on a hidden page cannot take the focus. The inner
            // block ends before the message, so m_sincronizando already has its old value when the
            // operator reads it.
            page1->setCurrentIndex(c.aba);
            w->setFocus();
        }
        erro("O campo " + c.rotulo + " comporta no máximo " + QString::number(maximo) +
             (c.tipo == QLatin1String("p") ? " dígitos" : " caracteres"));
        return false;
    }
    return true;
}

void Tfprodutos::bsalvaClick()
{
    // The save takes the focus from the field the operator was in, and leaving the price is
    // itself a save: that one is this save.
    if (m_salvando) return;
    // Restores the flag on each return and on an exception; left on, it would make all later saves
    // return at the first line.
    const QScopedValueRollback<bool> salvando(m_salvando, true);
    try {
        if (!regrasdescricao() || !regrasreferencia()) return;
        if (!bsalva->isEnabled() || !geral || !parametroligado(geral->clientparam, "ACESSO5_2")) {
            erro(QStringLiteral("Sem acessibilidade para salvar registros"));
            return;
        }
        // Shortened before camposcabem runs, so text beyond 60 characters is cut here and not
        // refused there for that excess.
        for (const char *n : {"tdescricao", "tdescricaonf"})
            edit(n)->setText(edit(n)->text().left(60));
        if (!camposcabem()) return;
        // Leaving the field makes its own exit handling run now, before the values are checked and
        // saved. If that field is the price, the save it starts returns at once because m_salvando
        // is set.
        if (QWidget *f = focusWidget()) f->clearFocus();
        // Any one of the three parameters is enough to require the fiscal report.
        if (parametroligado(geral->clientparam2, "PARAM80") ||
            parametroligado(geral->clientparam, "PARAM16") ||
            parametroligado(geral->clientparam, "PARAM20"))
            if (!relatorio()) return;
        QLineEdit *b = edit("tcodigo_barra");
        if (!b->text().trimmed().isEmpty()) {
            b->setText(b->text().trimmed());
            // An invalid barcode stays in the editor to be corrected. An empty one skips this
            // whole block, so a product may be saved without it.
            if (!validaean(b->text())) {
                aviso(textobarrainvalida());
                b->setFocus();
                return;
            }
            // The check runs before the confirmation and before a code is generated, so a repeated
            // barcode costs no product number. mensagemgrade holds the text for the warning and is
            // emptied once shown.
            if (existebarra(b->text(), "PRODUTOS", 0)) {
                aviso(mensagemgrade);
                mensagemgrade.clear();
                if (!barranaolida) b->clear();
                b->setFocus();
                return;
            }
        }
        page1->setCurrentIndex(0);
        TEvDateEdit *validade = data("tdata_validade"), *fabricacao = data("tdtfabricacao");
        if (validade->temData() && fabricacao->temData() &&
            fabricacao->date() >= validade->date() &&
            !confirmaerro(QStringLiteral("Data de validade é menor ou igual a data de "
                                         "fabricação, deseja salvar mesmo assim? "))) {
            validade->setFocus();
            return;
        }
        // The result is not needed: salva reports its own refusals, and depoisdesalvar has already
        // restored the form where that applies.
        salva();
    } catch (const std::exception &e) {
        erro("Erro ao gravar: " + textoerro(e));
    }
}

// Runs after the checks of bsalvaClick. It asks for confirmation, checks brand and unit, obtains
// the code if there is none, writes the record and passes to depoisdesalvar. True is returned only
// when the record was written.
bool Tfprodutos::salva()
{
    QLineEdit *codigo = edit("tcodigo");
    if (!confirma(QStringLiteral("Confirma a gravação deste registro? "), 310)) {
        // Declining the confirmation ends the edit: the form is reset by the same method as after
        // a save, but with gravou false, so it writes no history or stock.
        fimdainclusao();
        depoisdesalvar(false, false);
        return false;
    }
    geral->resultadoconsulta.clear();
    if (!num("tprcusto")->value().isZero() && precocustomatprima->value() > Money())
        gravaprecoscomposicao(codigo->text(), num("tprcusto")->value(),
                              num("tcusto_notafiscal")->value(), num("tprvenda")->value());
    edit("treferencia")->setText(removeaspas(edit("treferencia")->text()));
    if (!verificamarca()) {
        erro(QStringLiteral("Esta marca não está cadastrada, cadastramento obrigatório"));
        page1->setCurrentIndex(0);
        edit("tmarca")->setFocus();
        return false;
    }
    if (!verificaunidade()) {
        erro(QStringLiteral("Esta unidade de medida não está cadastrada, cadastramento "
                            "obrigatório"));
        page1->setCurrentIndex(0);
        edit("tunidade")->setFocus();
        return false;
    }
    // Done where possible: a failure while fetching the NCM is ignored and the save goes on.
    if (!edit("tcodigoncm")->text().trimmed().isEmpty()) try {
            capturancm();
        } catch (...) {
        }
    const QString unidade = edit("tunidade")->text();
    // Changing the unit of an existing product alters the meaning of its stock without altering
    // the number: 10 boxes would read as 10 pieces. The old unit is read from the table, so this
    // has to come before the record is written.
    if (movbanco != QLatin1String("I") && !unidade.trimmed().isEmpty() &&
        !num("tembalagemdecompra")->value().isZero()) {
        try {
            Dataset q(&geral->conexao, "sqlprodutos");
            abre(q,
                 "select unidade from produtos where codigo=" + quoted(codigo->text().trimmed()));
            const QString antiga = q.isEmpty() ? unidade : q.fieldByName("unidade").asString();
            if (!q.isEmpty() && antiga != unidade) {
                abre(q,
                     "select coalesce(estoque,0) as estoqueatual from estoque where codigo=" +
                         QString::number(codigo->text().trimmed().toLongLong()) +
                         " and coalesce(codloja,1)=" + QString::number(geral->codigogeraldaloja));
                const Money estoque =
                    q.isEmpty() ? Money() : q.fieldByName("estoqueatual").asMoney();
                // Brazilian format with three decimals: 1234.5 appears as 1.234,500.
                const QString e = QLocale(QLocale::Portuguese, QLocale::Brazil)
                                      .toString(estoque.toDouble(), 'f', 3);
                const QString descricao = edit("tdescricao")->text();
                // A warning, not a refusal: the same figure is shown with both units because
                // nothing is converted, and the save continues.
                erro("Você mudou a unidade de medida de " + antiga + " para " + unidade +
                     " Mas atenção! \rvocê possui uma embalagem de compra cadastrada para este "
                     "produto! \rO seu estoque antes era assim..: " +
                     e + " " + antiga + " " + descricao + "\rO seu estoque atual ficou assim: " +
                     e + " " + unidade + " " + descricao + "\r Vou gravar isso na auditoria");
                // The action stands without it: a trail line refused is in the error log.
                (void)gravaauditoria(
                    "Alterou a unidade de medida de " + antiga + " para: " + unidade +
                    " tendo embalagem de compra do produto: " + codigo->text() + " - " + descricao);
            }
        } catch (const std::exception &e) {
            // Only logged, since this check serves to warn and must not prevent the save.
            gravalog("Erro ao conferir a unidade do produto: " + textoerro(e));
        }
    }
    bool novo = false;
    // The number is taken as late as possible, so a save refused above does not use one up. An
    // inclusion that already has a code, such as a second try after a failed write, keeps it.
    if (movbanco == QLatin1String("I") && codigo->text().trimmed().isEmpty()) {
        const QString c = novocodigoproduto();
        if (c.isEmpty()) return false;
        cod = c.toInt();
        codigo->setText(c);
        novo = true;
    }
    // The other three codes depend on tref_cst and are not saved without it.
    if (edit("tref_cst")->text().trimmed().isEmpty())
        for (const char *n :
             {"tref_cst", "tref_cclastrib", "tref_cstregular", "tref_cclastribregular"})
            edit(n)->clear();
    habilita();
    codigo->setEnabled(false);
    precocustomatprima->setEnabled(false);
    // The show steps end insert mode: a clone is saved now, its prices stay.
    const QString clone = clonenaosalvo;
    // The local copy outlives the reset: it still makes inclusao true below, and it returns to the
    // member if the write fails, so the next try is again treated as a clone.
    clonenaosalvo.clear();
    FormShow();
    auto espera = std::make_unique<JanelaAguarde>(QStringLiteral("Aguarde gravação..."));
    // Copied before the write, so the new price goes into the same record.
    if (dadoloja("atualizaprecofrente").trimmed() == QLatin1String("SIM"))
        num("tprvendapdv")->setValue(num("tprvenda")->value());
    const QString descricao = edit("tdescricao")->text();
    // A new product or a clone is inserted or refused: its code taken by another product
    // never turns the save into that product's update.
    const bool inclusao =
        novo || !clone.isEmpty() || (!novonaosalvo.isEmpty() && codigo->text() == novonaosalvo);
    const bool gravou = gravaregistro("produtos", *this, "codigo", false, false, false,
                                      "PRODUTO NR: " + codigo->text() + " - " + descricao, true,
                                      true, codigo->text(), inclusao);
    // The waiting window must be gone before the error message or the questions of depoisdesalvar
    // appear.
    espera.reset();
    if (!gravou) {
        clonenaosalvo = clone;
        // Remembers the code for the next try. If the write of 1234 fails, the next click finds
        // the code filled and novo stays false; the match with novonaosalvo is what still makes it
        // an insertion.
        if (novo) novonaosalvo = codigo->text();
        erro(QStringLiteral("Erro ao gravar"));
        return false;
    }
    // From here the code exists in the table, so the next save of this product is an ordinary
    // update.
    novonaosalvo.clear();
    depoisdesalvar(true, novo);
    return true;
}

// The common ending of a save and of a declined one. Price history, compositions and stock run
// only with gravou true, and each step handles its own errors where a try surrounds it, because
// the product is already written; the closing lines reset the form in both cases.
void Tfprodutos::depoisdesalvar(bool gravou, bool novo)
{
    QLineEdit *codigo = edit("tcodigo");
    if (gravou && geral) {
        try {
            const Money preco = num("tprvenda")->value();
            // prvendabanco is the sale price before this save. Going from 10.00 to 12.00 records
            // 10.00 in the history and shows it as the previous price; prvendabanco then becomes
            // 12.00, so saving again adds no second entry. If the history is refused, it keeps the
            // old price.
            if (prvendabanco != preco &&
                gravahistoricopreco(codigo->text(), prvendabanco, geral->datahoje)) {
                num("tprecovendaanterior")->setValue(prvendabanco);
                data("tdtmudouprecovenda")->setDate(geral->datahoje);
                prvendabanco = preco;
            }
        } catch (const std::exception &e) {
            erro("1) Erro ao incluir registro: " + textoerro(e));
        }
        atualizacomposicoes(codigo->text());
        if (novo) {
            try {
                // With PARAM159 on, a new product gets its opening stock now: PARAM159_1 asks just
                // for the quantity, otherwise the transfer form opens already filled with the
                // product.
                if (parametroligado(geral->clientparam2, "PARAM159")) {
                    if (parametroligado(geral->clientparam2, "PARAM159_1")) {
                        QString valor;
                        digitavalor(QStringLiteral("Informe o estoque"), QStringLiteral("VALOR"),
                                    false, valor, {}, 3, 12);
                        // A cancelled question writes no stock and the product remains saved.
                        if (valor != QLatin1String("CANCELA") &&
                            !gravaestoqueinicial(codigo->text(), Money::fromText(valor),
                                                 geral->codigogeraldaloja))
                            erro("1) Erro ao incluir estoque: " + ultimafalhagravacao());
                    } else {
                        try {
                            Tftrans t(this);
                            t.vemprodutos = 1;
                            t.codigo = codigo->text();
                            t.descricao = edit("tdescricao")->text();
                            t.marca = edit("tmarca")->text();
                            t.unidade = edit("tunidade")->text();
                            t.referencia = edit("treferencia")->text();
                            mostramodal(t);
                        } catch (...) {
                            erro(QStringLiteral("Erro ao tentar exibir o formulário de "
                                                "transferência"));
                        }
                    }
                }
            } catch (const std::exception &e) {
                erro("1) Erro ao incluir estoque: " + textoerro(e));
            }
            page1->setCurrentIndex(0);
        } else if (edit("tdescricao")->isEnabled()) {
            edit("tdescricao")->setFocus();
        }
        try {
            // While m_minmaxnaolido holds this product's code the two limits are not written, so
            // the stored ones stay. Otherwise they are saved for the current store only.
            if (m_minmaxnaolido.isEmpty() || m_minmaxnaolido != codigo->text().trimmed())
                gravaestoqueminmax(codigo->text(), num("testoque_minimo")->value(),
                                   num("testoquemaximo")->value(), geral->codigogeraldaloja);
        } catch (const std::exception &e) {
            erro("Erro ao atualizar estoque mínimo/máximo na tabela estoque: " + textoerro(e));
        }
        movimentacao = QStringLiteral(" ");
        movbanco.clear();
    }
    botoesacesso();
    codigo->setEnabled(false);
    // Leaves insert mode for the declined path as well; a remaining "I" would make the next save
    // behave as an inclusion.
    movbanco.clear();
    p1->clear();
    P3->clear();
}
