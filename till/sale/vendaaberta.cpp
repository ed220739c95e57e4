// The open sale's own state that no item row carries, kept in flags beside the open-sale
// number: the buyer as a whole (named with F3 or brought by a pre-sale, after the last item
// or before the first), the pre-sales loaded (their claims on the server are released or
// settled by the sale's end), the one being loaded and the one claimed but not held (given
// back), whether one is a service order, the pre-sale's note and the seller's price table. The
// sale's first item (or a pre-sale about to be claimed) writes it with the flags that open the
// sale, and any change after writes it again, so that a sale taken back after a stop is the sale it
// was. flags.numerodaficha keeps the last pre-sale's number; flags.estadovenda the rest, as a JSON
// object that names its sale.
#include "ubalcora1.h"

#include "core/comprador.h"
#include "core/erros.h"
#include "core/flags.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "saledialogs/upaf4.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

std::string u8(const QString &texto)
{
    return texto.toStdString();
}

// A text of the buyer or the pre-sale, cut well past what the recording and the note keep of
// it, so that no text typed or brought can make the state too long for its column and the
// sale's items unwritable with it. Already as the column keeps it: the statement's own mapping
// would turn a full-width quote or backslash into a plain one inside the JSON, and the state
// would no longer read back.
std::string u8curto(const QString &texto, int largura = 200)
{
    return textowin1252(texto.left(largura)).toStdString();
}

QString texto(const json &e, const char *chave)
{
    const auto i = e.find(chave);
    return i != e.end() && i->is_string() ? QString::fromStdString(i->get<std::string>())
                                          : QString();
}

int inteiro(const json &e, const char *chave)
{
    const auto i = e.find(chave);
    return i != e.end() && i->is_number_integer() ? i->get<int>() : 0;
}

json listaorcamentos(const QList<int> &numeros)
{
    json l = json::array();
    for (const int n : numeros)
        l.push_back(n);
    return l;
}

// The claims noted in a state joined to those in hand, each once.
void juntaorcamentos(QList<int> &numeros, const json &e)
{
    const auto l = e.find("orcamentosaliberar");
    if (l == e.end() || !l->is_array()) return;
    for (const json &n : *l)
        if (n.is_number_integer() && n.get<int>() > 0 && !numeros.contains(n.get<int>()))
            numeros << n.get<int>();
}

// An amount as it is kept, to the ten-thousandth; false when the state does not hold it (a
// state an earlier version wrote).
bool valor(const json &e, const char *chave, Money &m)
{
    const auto i = e.find(chave);
    if (i == e.end() || !i->is_number_integer()) return false;
    m = Money::fromRaw(i->get<qint64>());
    return true;
}

// What a pre-sale being loaded may change of the sale: its buyer, its note, whether it is a
// service order and its discount with the base it is held against. Kept as it was before the
// loading, so that a loading undone leaves the sale as the pre-sale found it.
json mudavelpororcamento(const Tfbalcora1 &t)
{
    return {{"codigocliente", u8curto(t.codigocliente)},
            {"cpfgeral", u8curto(t.cpfgeral)},
            {"nomecliente", u8curto(t.nomecliente)},
            {"enderecocliente", u8curto(t.enderecocliente)},
            {"cidadecliente", u8curto(t.cidadecliente)},
            {"bairrocliente", u8curto(t.bairrocliente)},
            {"telefonecliente", u8curto(t.telefonecliente)},
            {"ufcliente", u8curto(t.ufcliente)},
            {"codcidade", u8curto(t.codcidade)},
            {"tidzulpa", t.tidzulpa},
            {"tipocontribuinte", t.FTipoContribuinteCatImposto},
            {"ordemdeservico", t.ordemdeservico},
            {"observacao", u8curto(t.observacao, 500)},
            {"desconto", t.tdesconto.raw()},
            {"descontodabase", t.descontodabase.raw()},
            {"basedodesconto", t.basedodesconto.raw()}};
}

void lemudavelpororcamento(Tfbalcora1 &t, const json &e)
{
    t.codigocliente = texto(e, "codigocliente");
    if (t.codigocliente.trimmed().isEmpty()) t.codigocliente = QStringLiteral("0");
    t.cpfgeral = texto(e, "cpfgeral");
    t.nomecliente = texto(e, "nomecliente");
    t.enderecocliente = texto(e, "enderecocliente");
    t.cidadecliente = texto(e, "cidadecliente");
    t.bairrocliente = texto(e, "bairrocliente");
    t.telefonecliente = texto(e, "telefonecliente");
    t.ufcliente = texto(e, "ufcliente");
    t.codcidade = texto(e, "codcidade");
    t.tidzulpa = inteiro(e, "tidzulpa");
    t.FTipoContribuinteCatImposto = inteiro(e, "tipocontribuinte");
    if (const auto o = e.find("ordemdeservico"); o != e.end() && o->is_boolean())
        t.ordemdeservico = o->get<bool>();
    t.observacao = texto(e, "observacao");
    // Without them the discount is the one the rows carry, held against the seller's limit.
    Money desconto, dabase, base;
    if (valor(e, "desconto", desconto) && valor(e, "descontodabase", dabase) &&
        valor(e, "basedodesconto", base)) {
        t.tdesconto = desconto;
        t.descontodabase = dabase;
        t.basedodesconto = base;
    }
}

} // namespace

QString Tfbalcora1::estadoantesdoorcamento() const
{
    return QString::fromStdString(mudavelpororcamento(*this).dump());
}

QString Tfbalcora1::estadovenda() const
{
    json orcamentos = json::array();
    for (const QString &n : memoorcamentoscarregados)
        orcamentos.push_back(u8(n));
    json e = {{"numero", tnumero}};
    e.update(mudavelpororcamento(*this));
    e["orcamentos"] = orcamentos;
    e["tabelafixavendedor"] = tabelafixavendedor;
    e["orcamentocarregando"] = m_orcamentocarregando;
    e["itemantescarregamento"] = m_itemantescarregamento;
    e["orcamentoaliberar"] = m_orcamentoaliberar;
    e["orcamentosaliberar"] = listaorcamentos(m_orcamentosaliberar);
    if (m_orcamentocarregando > 0)
        if (const json antes = json::parse(u8(m_antesdoorcamento), nullptr, false);
            antes.is_object())
            e["antesdoorcamento"] = antes;
    const QString ficha =
        numerodoorcamentocarregado > 0 ? QString::number(numerodoorcamentocarregado) : QString();
    return "numerodaficha=" + quoted(ficha) +
           ",estadovenda=" + quoted(QString::fromStdString(e.dump()));
}

void Tfbalcora1::gravaestadovenda()
{
    // Before the sale is open in flags there is no sale to take back: what opens it (the first
    // item, a pre-sale about to be claimed) writes the state with those flags. A state that
    // could not be read is not written over.
    if (tnumero == 0 || m_numeropendente || m_estadonaolido) return;
    const QString estado = estadovenda();
    if (estado == m_estadogravado) return;
    if (gravabanco("update flags set " + estado)) {
        m_estadogravado = estado;
        return;
    }
    // The sale goes on from the screen; only a stop before its end would lose the change, and
    // the next item writes it again.
    erro("Não consegui guardar os dados da venda para uma recuperação: " + ultimafalhagravacao());
}

void Tfbalcora1::leestadovenda()
{
    QString guardado;
    QString ficha;
    leflag(QStringLiteral("estadovenda"), guardado);
    leflag(QStringLiteral("numerodaficha"), ficha);
    // A sale an earlier version left open keeps only what its rows carry; the state of an
    // earlier sale names another number. A sale without items may have a state: a pre-sale
    // claimed before its first item.
    if (guardado.trimmed().isEmpty()) return;
    const json e = json::parse(u8(guardado), nullptr, false);
    if (!e.is_object()) throw ErroBanco("Os dados da venda em aberto estão ilegíveis: " + guardado);
    // The claims an ended sale left to give back are this screen's to give back, whatever
    // sale the state names.
    juntaorcamentos(m_orcamentosaliberar, e);
    if (inteiro(e, "numero") != tnumero) return;
    lemudavelpororcamento(*this, e);
    memoorcamentoscarregados.clear();
    if (const auto o = e.find("orcamentos"); o != e.end() && o->is_array())
        for (const json &n : *o)
            if (n.is_string())
                memoorcamentoscarregados << QString::fromStdString(n.get<std::string>());
    numerodoorcamentocarregado = ficha.trimmed().toInt();
    // The pre-sale dialog is not opened by itself again over a sale that has one.
    if (numerodoorcamentocarregado > 0) jacarregouorcamentopdv = true;
    tabelafixavendedor = inteiro(e, "tabelafixavendedor");
    m_orcamentocarregando = inteiro(e, "orcamentocarregando");
    m_itemantescarregamento = inteiro(e, "itemantescarregamento");
    m_orcamentoaliberar = inteiro(e, "orcamentoaliberar");
    const auto antes = e.find("antesdoorcamento");
    m_antesdoorcamento =
        antes != e.end() && antes->is_object() ? QString::fromStdString(antes->dump()) : QString();
    m_estadogravado = estadovenda();
}

QString Tfbalcora1::notaorcamentosaliberar() const
{
    const json e = {{"numero", 0}, {"orcamentosaliberar", listaorcamentos(m_orcamentosaliberar)}};
    return QString::fromStdString(e.dump());
}

void Tfbalcora1::anotaorcamentosaliberar()
{
    if (m_estadonaolido) return;
    if (tnumero != 0 && !m_numeropendente) {
        gravaestadovenda();
        return;
    }
    const QString nota = notaorcamentosaliberar();
    if (gravabanco("update flags set estadovenda=" + quoted(nota))) return;
    // Kept on the screen, the claims go back at the next try; only a stop before it would
    // leave a note of claims given back already, which the next start gives back once more.
    erro("Não consegui guardar os dados da venda para uma recuperação: " + ultimafalhagravacao());
}

void Tfbalcora1::leorcamentosaliberar()
{
    QString guardado;
    leflag(QStringLiteral("estadovenda"), guardado);
    if (guardado.trimmed().isEmpty()) return;
    const json e = json::parse(u8(guardado), nullptr, false);
    if (!e.is_object()) throw ErroBanco("Os dados da venda em aberto estão ilegíveis: " + guardado);
    juntaorcamentos(m_orcamentosaliberar, e);
}

void Tfbalcora1::figurasdocomprador()
{
    // The store credit the payment may take is the balance of the sale's buyer as it stands
    // now: a figure the buyer dialog read for another customer, or left from an earlier buyer
    // of the sale, would let this one pay with credit he does not have.
    geral->tvalorcreditocliente = geral->emaberto = geral->limitedocliente = Money();
    emaberto = limitedocliente = Money();
    qlonglong cliente = 0;
    if (semcomprador(codigocliente, &cliente)) return;
    try {
        geral->tvalorcreditocliente = creditocliente(cliente);
    } catch (const std::exception &e) {
        erro("Erro ao capturar crédito do cliente: " + textoerro(e));
    }
}

// A pre-sale the sale gave back is none of its own: the last one still loaded is the sale's
// pre-sale again, so that neither the recording nor F11 settles or frees the one given back.
void Tfbalcora1::tiraorcamento(int numero)
{
    memoorcamentoscarregados.removeAll(QString::number(numero));
    if (numerodoorcamentocarregado == numero)
        numerodoorcamentocarregado =
            memoorcamentoscarregados.isEmpty() ? 0 : memoorcamentoscarregados.last().toInt();
}

// A pre-sale whose loading a stop cut is no part of the sale taken back: the items it had
// brought go, and its claim is noted to go back on the server (recuperavenda gives it back), so
// that any till may load it whole again.
// The items and the note that the claim is still to be given back go in one transaction,
// before the claim: a stop in between gives back a pre-sale no till holds, never leaves one
// held by none. Raises ErroBanco when they could not go; the sale is then taken back as it
// stands, the pre-sale still its own (F11 gives it back).
void Tfbalcora1::desfazcarregamento()
{
    if (m_orcamentocarregando > 0) {
        // Kept as read when its items cannot go: the sale that holds them holds the pre-sale.
        const QStringList memo = memoorcamentoscarregados;
        const int ultimo = numerodoorcamentocarregado;
        const int aliberar = m_orcamentoaliberar;
        const bool carregou = jacarregouorcamentopdv;
        const json comprador = mudavelpororcamento(*this);
        const int numero = std::exchange(m_orcamentocarregando, 0);
        const int antes = std::exchange(m_itemantescarregamento, 0);
        tiraorcamento(numero);
        if (numerodoorcamentocarregado == 0) jacarregouorcamentopdv = false;
        // Its buyer, note and service order go with its items: a service order left over
        // would have the recording take the sale's other pre-sales for service orders.
        if (const json anterior = json::parse(u8(m_antesdoorcamento), nullptr, false);
            anterior.is_object())
            lemudavelpororcamento(*this, anterior);
        m_orcamentoaliberar = numero;
        const QString estado = estadovenda();
        if (!gravacaodeblocosemaviso("delete from pdv where numero=" + QString::number(tnumero) +
                                     " and nitem>" + QString::number(antes) +
                                     ";\nupdate flags set " + estado + ";")) {
            memoorcamentoscarregados = memo;
            numerodoorcamentocarregado = ultimo;
            m_orcamentocarregando = numero;
            m_itemantescarregamento = antes;
            m_orcamentoaliberar = aliberar;
            jacarregouorcamentopdv = carregou;
            lemudavelpororcamento(*this, comprador);
            throw ErroBanco("Não consegui desfazer o orçamento nº " + QString::number(numero) +
                            " carregado pela metade: " + ultimafalhagravacao());
        }
        m_estadogravado = estado;
    }
}
