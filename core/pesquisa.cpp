#include "pesquisa.h"

#include "documentos.h"
#include "money.h"
#include "rotinas.h"
#include "sqltext.h"

#include <QRegularExpression>

namespace {

// A value the operator typed: bare when it is a number, else a literal.
QString valordigitado(const QString &texto)
{
    const QString numero = numerosql(texto);
    return numero.isEmpty() ? quoted(texto.trimmed()) : numero;
}

// The caller's restrictions: the seller's rows only, and the extra condition.
QString restricoes(const Pesquisa &p, bool &usoucondicao)
{
    QString extra;
    const QString vendedor = p.vendedor.trimmed();
    if (!vendedor.isEmpty()) extra += " and vendedor=" + valordigitado(vendedor);
    const QString condicao = p.condicao.trimmed();
    if (!condicao.isEmpty()) {
        extra += " and " + condicao;
        usoucondicao = true;
    }
    return extra;
}

QString restricaoloja(const Pesquisa &p)
{
    if (!p.restringeloja) return {};
    return " (coalesce(codloja,1)=" + QString::number(p.codloja) + ") and ";
}

QString ordenacao(const Pesquisa &p)
{
    if (!p.ordemconsulta.trimmed().isEmpty()) return " " + p.ordemconsulta;
    QString ordem = " ORDER BY " + p.nomecampo.trimmed();
    if (!p.campoordem2.trimmed().isEmpty()) ordem += "," + p.campoordem2.trimmed();
    return ordem;
}

InstrucaoPesquisa recusada(const QString &texto)
{
    InstrucaoPesquisa r;
    r.recusa = texto;
    return r;
}

// The three texts of a search whose WHERE is `condicao`; `ordem` follows only the first two.
void monta(InstrucaoPesquisa &r,
           const Pesquisa &p,
           const QString &condicao,
           const QString &semorder,
           const QString &ordem)
{
    const QString onde = " where " + restricaoloja(p);
    r.filtroinstru = onde + condicao + ordem;
    r.instru = p.base + r.filtroinstru;
    r.filtrosemorder = onde + semorder;
}

InstrucaoPesquisa pesquisatelefone(const Pesquisa &p)
{
    InstrucaoPesquisa r;
    QString fone = p.fone;
    fone.remove(u'"');
    const QString padrao = padraolike(QStringLiteral("%"), fone.trimmed(), QStringLiteral("%"), true);
    QStringList alternativas;
    for (const char *coluna : {"foneresidencial", "fonecontato", "fonemovel"}) {
        const QString c = QLatin1String(coluna);
        alternativas << (p.firebird ? "(select retorno from somentenumerOS(" + c + "))"
                                    : "somentenumerOS(" + c + ")") +
                            " like " + padrao;
    }
    // The store restriction and the seller's must hold for every one of the three phones.
    const QString condicao = "(" + alternativas.join(" or ") + ")" + restricoes(p, r.usoucondicao);
    monta(r, p, condicao, condicao, {});
    return r;
}

} // namespace

QString numerosql(const QString &texto)
{
    static const QRegularExpression inteiro(QStringLiteral("^-?\\d{1,18}$"));
    const QString t = texto.trimmed();
    if (inteiro.match(t).hasMatch()) return t;
    if (const auto valor = Money::parse(t); valor && !t.contains(u'R')) return valorsql(*valor);
    return {};
}

QString normalizapesquisa(const QString &nomecampo, const QString &texto, bool digitando)
{
    const QString nome = nomecampo.trimmed().toUpper();
    QString t = texto;
    if (!texto.trimmed().isEmpty() && !digitando) {
        const QString d = sonumeros(texto);
        if (nome == "CNPJ" && d.size() >= 2) {
            t = d.left(2);
            if (d.size() >= 5) {
                t += "." + d.mid(2, 3);
                if (d.size() >= 8) {
                    t += "." + d.mid(5, 3);
                    if (d.size() >= 12) {
                        t += "/" + d.mid(8, 4);
                        if (d.size() >= 14) t += "-" + d.mid(12, 2);
                    }
                }
            }
        } else if (nome == "CPF") {
            t.clear();
            if (d.size() >= 3) {
                t = d.left(3);
                if (d.size() >= 6) {
                    t += "." + d.mid(3, 3);
                    if (d.size() >= 9) {
                        t += "." + d.mid(6, 3);
                        if (d.size() >= 11) t += "-" + d.mid(9, 2);
                    }
                }
            }
        }
    }
    if (nome == "CFOP") t = formatamilhar(t);
    return t;
}

QString intervalodatas(const QDate &inicial, const QDate &final)
{
    return " between " + quoted(datasql(inicial)) + " and " + quoted(datasql(final));
}

bool nomecolunavalido(const QString &coluna)
{
    static const QRegularExpression nome(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    return nome.match(coluna.trimmed()).hasMatch();
}

InstrucaoPesquisa montapesquisa(const Pesquisa &p)
{
    if (p.telefone) return pesquisatelefone(p);

    const QString f = p.campo.trimmed();
    if (!nomecolunavalido(f) || !nomecolunavalido(p.nomecampo))
        return recusada("Não é possível pesquisar pelo campo " + p.nomecampo.trimmed());

    InstrucaoPesquisa r;
    // A whole date searches the column equal to that date.
    TipoPesquisa tipo = p.tipo;
    QString data;
    if (p.texto.trimmed().size() == 10 && datavalida(p.texto)) {
        data = datasql(lerdata(p.texto.trimmed()));
        tipo = TipoPesquisa::Exata;
        r.exata = true;
    }
    QString texto = p.texto;
    texto.remove(u'"');
    const QString t = texto.trimmed();
    const QString extra = restricoes(p, r.usoucondicao);
    QString pendente = p.pesquisadata;

    // The condition by the kind of match.
    switch (tipo) {
    case TipoPesquisa::Qualquer:
    case TipoPesquisa::Inicio: {
        // the operator's "%" and "_" stay wildcards (the filter button searches "%"); a
        // backslash is the text's own
        const QString padrao =
            padraolike(tipo == TipoPesquisa::Qualquer ? QStringLiteral("%") : QString(), t,
                       QStringLiteral("%"), true);
        const QString condicao = f + " like " + padrao + extra;
        QString alternativa;
        if (p.nomefantasia && p.nomecampo.trimmed().toUpper() == "NOME")
            alternativa = " or (nomefantasia like " + padrao + extra + ")";
        QString completa = condicao + alternativa;
        // With the store restriction in front, the trade name must not escape it.
        if (p.restringeloja && !alternativa.isEmpty()) completa = "(" + completa + ")";
        monta(r, p, completa, condicao, ordenacao(p));
        break;
    }
    case TipoPesquisa::Exata:
        if (!data.isEmpty()) {
            // An operator waiting compares with the date; a date range waiting is applied
            // below instead, over the date typed.
            const bool operador = pendente.trimmed().size() == 1;
            const QString condicao =
                f + (operador ? pendente : QStringLiteral(" = ")) + quoted(data) + extra;
            monta(r, p, condicao, condicao, {});
            if (pendente.trimmed().isEmpty() || operador) {
                pendente.clear();
                r.usoupesquisadata = true;
            }
        } else {
            const QString condicao = f + " = " + quoted(t) + extra;
            monta(r, p, condicao, condicao, {});
        }
        break;
    case TipoPesquisa::Condicao: {
        if (!pendente.trimmed().isEmpty()) break;
        const QString op = p.operador.left(1);
        if (op != "=" && op != ">" && op != "<")
            return recusada(QStringLiteral("Digite o operador correto, exemplo: = < >"));
        const QString v = texto.left(60).trimmed();
        // Floating-point and timestamp columns take a bare number; anything else is a literal.
        const QString numero = p.tipocoluna == TipoColuna::Outro ? QString() : numerosql(v);
        const QString valor = numero.isEmpty() ? quoted(v) : numero;
        const QString condicao = f + " " + op + " " + valor + extra;
        monta(r, p, condicao, condicao, {});
        break;
    }
    }

    // An operator or a date range waiting overrides whatever was built above.
    if (!pendente.trimmed().isEmpty()) {
        QString complemento = pendente;
        if (pendente.trimmed().size() == 1) complemento += valordigitado(texto);
        const QString condicao = f + complemento + extra;
        monta(r, p, condicao, condicao, {});
        r.usoupesquisadata = true;
    }
    return r;
}
