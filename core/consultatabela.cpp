/*
 * Opens lookups of tables for code fields and hands back the key chosen, and finds a typed code's
 * description when its field is left. consultatabela passes the statements to the lookup form
 * through shared globals (instrucaoconsulta, instrucaobase, condicaoconsulta), set before the form
 * is shown, and takes the answer from retornoconsulta afterwards. The edit variants wrap
 * consultatabela and decide when the field takes the key; the exit functions share buscacodigo
 * instead and open no form.
 */
#include "consultatabela.h"

#include "dataset.h"
#include "erros.h"
#include "mensagens.h"
#include "rotinas.h"
#include "sqltext.h"
#include "uconsulta.h"
#include "ugeral.h"
#include "widgets/evnumedit.h"

#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

MostraConsultaProdutos consultaprodutos;

struct ConsultaDaTabela
{
    QString inicial;
    QString base;
    QString opcoes;
};

// The lookups of consultas/tabelas.lst, by table name.
const QHash<QString, ConsultaDaTabela> &consultas()
{
    // Read once, at the first lookup, and kept for the life of the program; when the resource does
    // not open, the table stays empty and consultatabela falls back on a plain select.
    static const QHash<QString, ConsultaDaTabela> lidas = [] {
        QHash<QString, ConsultaDaTabela> h;
        QFile f(QStringLiteral(":/core/consultas/tabelas.lst"));
        if (!f.open(QIODevice::ReadOnly)) return h;
        for (const QString &linha : QString::fromUtf8(f.readAll()).split(u'\n')) {
            if (linha.startsWith(u'#') || linha.trimmed().isEmpty()) continue;
            const QStringList partes = linha.split(u'|');
            if (partes.size() < 4) continue;
            // A second statement of just = repeats the first: t|select 1|=|clientes gives both
            // inicial and base the text select 1.
            const QString base = partes[2] == "=" ? partes[1] : partes[2];
            // Names are kept as the list writes them, while consultatabela asks in lower case, so
            // the list must have them in lower case.
            h.insert(partes[0].trimmed(), {partes[1], base, partes[3].trimmed()});
        }
        return h;
    }();
    return lidas;
}

QString opcao(const QString &opcoes, const QString &nome)
{
    for (const QString &o : opcoes.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype igual = o.indexOf(u'=');
        // A name without = gives itself, so a bare clientes counts as set; the first = alone
        // splits, so condicao=a=1 gives a=1.
        if (o.left(igual).trimmed() == nome) return igual < 0 ? nome : o.mid(igual + 1);
    }
    return {};
}

void mostraprodutos(const ConsultaDaTabela &c)
{
    if (consultaprodutos) {
        consultaprodutos();
        return;
    }
    instrucaoconsulta = c.inicial;
    instrucaobase = c.base;
    mostraconsulta();
}

// Takes the key the lookup left and empties it for the next caller.
QString chaveescolhida()
{
    const QString chave = retornoconsulta;
    retornoconsulta.clear();
    return chave;
}

// The common part of buscanoexit and buscanoexitedit: the first two columns of the row.
bool buscacodigo(const QString &sql, QString &codigo, QString &descricao)
{
    try {
        Dataset consulta(geral ? &geral->conexao : nullptr, "sqlexit");
        consulta.open(sql);
        // No row is a plain false, while a failure is shown here and raised again, so the callers
        // can tell an unknown code from a read that went wrong.
        if (consulta.isEmpty()) return false;
        codigo = consulta.field(0).asString();
        descricao = consulta.fieldCount() > 1 ? consulta.field(1).asString() : QString();
        return true;
    } catch (const std::exception &e) {
        erro("Erro ao consultar no exit: " + textoerro(e));
        throw;
    }
}

} // namespace

void defineconsultaprodutos(MostraConsultaProdutos mostra)
{
    consultaprodutos = std::move(mostra);
}

void consultatabela(const QString &tabelainformada, QLineEdit *controle, QString &saida)
{
    const QString tabela = tabelainformada.trimmed().toLower();
    instrucaoconsulta.clear();
    instrucaobase.clear();
    campoordem2.clear();
    // The statements of the table's lookup, and its options.
    ConsultaDaTabela c = consultas().value(tabela);
    // A table absent from the list is shown whole, under the name as the caller wrote it.
    if (c.inicial.isEmpty())
        c = {"select * FROM " + tabelainformada, "select * FROM " + tabelainformada, {}};
    const QString literal = quoted(tabela.toUpper());
    c.inicial.replace("{TABELA}", literal);
    c.base.replace("{TABELA}", literal);
    const QString padrao = opcao(c.opcoes, "campopadrao");
    if (!padrao.isEmpty()) campopadraoconsulta = padrao;
    const QString condicao = opcao(c.opcoes, "condicao").replace("{TABELA}", literal);
    if (!condicao.isEmpty()) condicaoconsulta = condicao;

    QString chave;
    if (tabela == "produtos") {
        try {
            mostraprodutos(c);
            chave = chaveescolhida();
        } catch (const std::exception &e) {
            erro("Erro ao exibir consulta de ítens: " + textoerro(e));
        }
    } else {
        // A new lookup every time: one still referenced elsewhere is left to its owner.
        try {
            instrucaoconsulta = c.inicial;
            instrucaobase = c.base;
            if (fconsulta && !fconsulta->isVisible()) delete fconsulta;
            fconsulta = nullptr;
            Tfconsulta &f = criaconsulta();
            if (!opcao(c.opcoes, "clientes").isEmpty()) {
                f.consultaclientes = true;
                f.emodal = true;
            }
            mostraconsulta();
            chave = chaveescolhida();
        } catch (const std::exception &e) {
            erro("Erro ao exibir consulta: " + textoerro(e));
        }
    }
    // The key to the control given and to the caller.
    if (!chave.trimmed().isEmpty() && controle) controle->setText(chave);
    // After a failure chave is still empty, so saida is emptied too.
    saida = chave;
}

void consultaparaedit(const QString &tabela, QLineEdit *edit, QString &saida)
{
    QString chave;
    // No control is passed, so that the edit is set here, together with saida, and both stay as
    // they were without a key.
    consultatabela(tabela, nullptr, chave);
    if (chave.isEmpty()) return;
    if (edit) edit->setText(chave);
    saida = chave;
}

void consultaparamaskedit(const QString &tabela, QLineEdit *edit, QString &saida)
{
    QString chave;
    consultatabela(tabela, nullptr, chave);
    // sonumeros serves just as the test; the edit receives the key whole.
    if (!sonumeros(chave).isEmpty() && edit) edit->setText(chave);
    saida = chave;
}

void consultaparamaskedit2(const QString &tabela, QLineEdit *edit, QString &saida)
{
    consultaparamaskedit(tabela, edit, saida);
}

void buscanoexit(const QString &sql, TEvNumEdit *edit, QLabel *rotulo)
{
    QString codigo, descricao;
    // buscacodigo has already shown the failure; swallowing it here leaves the field and the label
    // as they were.
    try {
        if (buscacodigo(sql, codigo, descricao)) {
            if (edit) edit->setValue(Money::fromText(codigo));
            if (rotulo) rotulo->setText(descricao);
        } else {
            if (edit) edit->limpa();
            if (rotulo) rotulo->clear();
        }
    } catch (...) {
    }
}

void buscanoexitedit(const QString &sql, QLineEdit *edit, QLabel *rotulo)
{
    QString codigo, descricao;
    try {
        const bool achou = buscacodigo(sql, codigo, descricao);
        if (edit) edit->setText(achou ? codigo : QString());
        if (rotulo) rotulo->setText(achou ? descricao : QString());
    } catch (...) {
    }
}

void corhex(const QColor &cor, QString &saida)
{
    const QColor rgb = cor.toRgb();
    // The bytes are placed blue, green, red: red 18, green 52, blue 86 (hexadecimal 12, 34, 56)
    // gives $563412, padded with zeros to six digits.
    const uint valor = (uint(rgb.blue()) << 16) | (uint(rgb.green()) << 8) | uint(rgb.red());
    saida = "$" + QStringLiteral("%1").arg(valor, 6, 16, QLatin1Char('0'));
}
