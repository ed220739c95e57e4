// Item recording of the sale screen: the item that item entry prepared becomes one row of the
// work table pdv and two lines of the grid, and the totals follow.
#include "ubalcora1.h"

#include "configuracao.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/numeracao.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "gradecupom.h"
#include "itemvenda.h"
#include "linhascupom.h"

#include <QLabel>
#include <QLineEdit>
#include <QTime>
#include <utility>
#include <vector>

namespace {

QString texto(const Dataset &d, const char *campo)
{
    return d.fieldByName(QLatin1String(campo)).asString();
}

// An integer column written from a code: a code that is no number goes in as 0, so that the
// row is still written.
QString codigointeiro(const QString &codigo)
{
    bool ok = false;
    const qlonglong n = codigo.trimmed().toLongLong(&ok);
    return QString::number(ok ? n : 0);
}

// A text column: enclosed and with its apostrophes doubled, and cut to the column's width so
// that an overlong text never costs the item.
QString textosql(const QString &valor, int largura)
{
    return quoted(valor.left(largura));
}

QString numero(Money valor)
{
    return valorsql(valor);
}

} // namespace

TelaItem Tfbalcora1::telaitem() const
{
    TelaItem tela;
    tela.tquantidade = tquantidade->value();
    tela.tprecovenda = tprecovenda->value();
    tela.tprvendaoriginal = tprvendaoriginal;
    tela.nomegrade = nomegrade;
    tela.UnidadeDeConversaoEscolhida = UnidadeDeConversaoEscolhida;
    tela.numdecimais = numdecimais;
    tela.codigonaturezaoperacao = codigonaturezaoperacao;
    tela.FTipoContribuinteCatImposto = FTipoContribuinteCatImposto;
    tela.ufcliente = ufcliente;
    tela.codcidade = codcidade;
    tela.codigocliente = codigocliente;
    return tela;
}

void Tfbalcora1::resetaentrada()
{
    tcodigo->clear();
    tquantidade->setValue(Money(1));
    tprecovenda->setValue(Money());
    tentativas = 0;
    acompanha.clear();
    // The code that waited for its price or weight is spent with the item.
    codigoquevemdopreco.clear();
    pegaqtde = false;
    tcodigo->setFocus();
}

// Taken once the screen is up and idle, before any code: the generator's own transaction and
// its write through the disk are then behind the operator, not in the first item's wait. A
// number the sale never uses is a gap, as a number whose item failed is.
void Tfbalcora1::reservanumero()
{
    if (tnumero != 0 || m_numeroreservado != 0 || !geral) return;
    m_numeroreservado = Pgenerator(QStringLiteral("GEN_PDV_ID"));
}

// The open sale's number, the one held or a new one, not yet in flags: false, the operator
// told why by the generator, when none could be had.
bool Tfbalcora1::tomanumero()
{
    tnumero = std::exchange(m_numeroreservado, 0);
    if (tnumero == 0) tnumero = Pgenerator(QStringLiteral("GEN_PDV_ID"));
    if (tnumero == 0) return false;
    m_numeropendente = true;
    return true;
}

void Tfbalcora1::gravapdv(int tipo)
{
    try {
        if (const Money pacote = clientprodutos.fieldByName("embalagemdevenda").asMoney();
            !pacote.isZero())
            tquantidade->setValue(tquantidade->value() * pacote);
    } catch (const std::exception &) {
    }
    if (consultapreco) {
        consultadepreco();
        return;
    }
    if (!estoquedisponivel()) {
        resetaentrada();
        mudancadecor();
        consultapreco = false;
        return;
    }
    compradordoorcamento();
    // The number reaches flags with the item's own row, in the same transaction.
    if (tnumero == 0) {
        if (!tomanumero()) {
            // The operator was told why; without a number nothing can be recorded.
            resetaentrada();
            return;
        }
        if (tipo != 1 &&
            gravabanco("update flags set numeropdvaberto=" + quoted(QString::number(tnumero))))
            m_numeropendente = false;
    }
    const TelaItem tela = telaitem();
    const Dataset *orcamento = orcamentocarregado();
    ItemVenda item = dadositem(clientprodutos, orcamento, tela, geral->clientparam);
    if (orcamento) {
        tquantidade->setValue(item.quantidade);
        tprecovenda->setValue(item.precovenda);
        tprvendaoriginal = item.prvendaoriginal;
    }
    if (tipo == 1) registraitem(item);
    if (!japediucpfparam91 && cpfgeral.trimmed().isEmpty() &&
        parametroligado(geral->clientparam2, "PARAM91")) {
        abrircpf();
        japediucpfparam91 = true;
    }
    bloqueiaentrada(QStringLiteral("0"));
}

void Tfbalcora1::consultadepreco()
{
    if (mensagem->text().trimmed().size() > 28 && tamfontepadraomensagem > 0) {
        QFont f = mensagem->font();
        f.setPixelSize(int(std::lround(tamfontepadraomensagem / 2.0)));
        mensagem->setFont(f);
    }
    const Money quantidade = tquantidade->value();
    if (quantidade != Money(1)) {
        mensagem1->setText((quantidade * tprecovenda->value()).format(2, true));
        MENSAGEM2->setText(QStringLiteral("Quantidade "));
        mensagem3->setText(quantidade.format(numdecimaisqtde, true));
        repaint();
    }
    mensagemteclado(mensagem->text().trimmed() + " " + mensagem1->text().trimmed(),
                    MENSAGEM2->text().trimmed() + " Valor: " + mensagem3->text().trimmed());
    resetaentrada();
    mudancadecor();
    consultapreco = false;
}

bool Tfbalcora1::estoquedisponivel()
{
    try {
        if (texto(clientprodutos, "PRODUTO_SERVICO").toUpper() == QLatin1String("SIM") ||
            parametro(geral->clientparam2, QStringLiteral("param171")).trimmed().toUpper() !=
                QLatin1String("TRUE"))
            return true;
        // A product with variants keeps its stock by variant.
        const QString variante = texto(clientprodutos, "codigo_1").trimmed();
        codorigem = !variante.isEmpty() && variante != QLatin1String("0")
                        ? codigointeiro(variante)
                        : texto(clientprodutos, "codigo");
        const QString sql = "select coalesce(estoque,0) as qtestoque from estoque where codigo=" +
                            quoted(codorigem) +
                            " and codloja=" + QString::number(geral->codigogeraldaloja);
        bool recusado = false;
        if (!testaconexao(geral->pdv)) {
            erro(QStringLiteral("Não consegui consultar o estoque disponível, verifique a conexão "
                                "com o servidor"));
            recusado = true;
        } else {
            try {
                // What the sale already holds of the product, under the code its rows are
                // written with.
                abretraduzido(sqlestoque, sql);
                // Unread, it is not none: the check fails as the stock's read does.
                sqldiversos.open("select sum(coalesce(quantidade,0)) as quantidade from pdv where "
                                 "codigoproduto=" +
                                 quoted(codorigem) + " and numero=" + QString::number(tnumero));
                const Money navenda = sqldiversos.fieldByName("quantidade").asMoney();
                const Money disponivel = sqlestoque.fieldByName("qtestoque").asMoney();
                if (disponivel < tquantidade->value() + navenda) {
                    erro("ESTOQUE INSUFICIENTE - TEMOS DISPONÍVEL: " +
                         linhascupom::geral(disponivel) + " " +
                         texto(clientprodutos, "unidade").trimmed());
                    recusado = true;
                }
            } catch (const std::exception &e) {
                erro("Erro ao consultar estoque no servidor: " + nomeclasse(e) +
                     " Erro: " + textoerro(e));
                recusado = true;
            }
            sqlestoque.close();
        }
        if (!recusado) return true;
        // A manager releases unless the seller row denies it; any seller whose row grants
        // the right releases too.
        const bool gerente = validasenha(QStringLiteral("vender sem estoque"));
        const auto direito = [this](const char *valor) {
            return svendedor.active() &&
                   svendedor.hasField(QStringLiteral("liberavenda_estoqueinsuficiente")) &&
                   texto(svendedor, "liberavenda_estoqueinsuficiente") == QLatin1String(valor);
        };
        bool liberado = false;
        if (gerente) {
            liberado = !direito("NAO");
            if (!liberado)
                erro("Operação não valida: " + texto(svendedor, "nome") +
                     " Não possui poder para liberar estoque insuficiente");
        } else {
            liberado = direito("SIM");
            if (!liberado) erro(operacaonaovalidada());
        }
        if (liberado)
            // The action stands without it: a trail line refused is in the error log.
            (void)gravaauditoria("Usuário: " + ultimaautorizacao().usuario +
                                 " Liberou venda c/estoque insuficiente do codigo: " + codorigem +
                                 " - " + mensagem->text() + " quant: " + tquantidade->text());
        return liberado;
    } catch (const std::exception &e) {
        erro("Erro ao verificar estoque disponível: " + textoerro(e));
        return true;
    }
}

void Tfbalcora1::compradordoorcamento()
{
    const Dataset *carregado = orcamentocarregado();
    if (!carregado) return;
    const Dataset &o = *carregado;
    // A server whose pre-sales keep no buyer has none to give.
    const auto campo = [&o](const char *nome) {
        return o.hasField(QLatin1String(nome)) ? texto(o, nome).trimmed() : QString();
    };
    const QString anterior = codigocliente;
    try {
        if (!campo("cnpj_cpf").isEmpty()) {
            // A pre-sale that names another buyer leaves nothing of the sale's earlier one, his
            // credit least of all. One naming by document only names the same person when the
            // document is his, however either was typed: he keeps his code and credit.
            const QString cliente = campo("cliente").toInt() != 0 ? campo("cliente") : QString();
            const QString documento = sonumeros(campo("cnpj_cpf"));
            const bool mesmo = cliente.isEmpty()
                                   ? !documento.isEmpty() && documento == sonumeros(cpfgeral)
                                   : cliente == codigocliente.trimmed();
            if (!mesmo) zeracomprador();
            if (!cliente.isEmpty()) codigocliente = cliente;
            cpfgeral = campo("cnpj_cpf");
            nomecliente = campo("nome");
            enderecocliente = campo("endereco");
            cidadecliente = campo("cidade");
            bairrocliente = campo("bairro");
            telefonecliente = campo("telefone1");
        }
    } catch (const std::exception &e) {
        erro("3) Erro ao carregar orçamento: " + textoerro(e));
    }
    if (codigocliente != anterior) figurasdocomprador();
    try {
        if (numerodoorcamentocarregado > 0 && !o.fieldByName("observacao").isNull())
            observacao = texto(o, "observacao");
    } catch (const std::exception &) {
    }
}

void Tfbalcora1::registraitem(ItemVenda &item)
{
    const int anterior = nitem;
    try {
        ++nitem;
        if (cupom->linha() + 2 > cupom->rowCount())
            throw std::runtime_error("Grid index out of range");
        // The lines are made now and shown once the row is written.
        const QStringList primeira{QString::number(nitem), codorigem, item.descricao, item.marca};
        const TelaItem tela = telaitem();
        valoresitem(item, clientprodutos, orcamentocarregado(), tela, geral->clientparam2);
        tprecovenda->setValue(item.precovenda);
        totaldoitem->setValue(item.totalitem);
        totalitempromocao = item.totalitempromocao;
        tdescontodoitem = item.descontodoitem;

        const QString q = linhascupom::quantidade(item.quantidade);
        QString valores = " X " + linhascupom::preco(item.precovenda, numdecimais) + " = " +
                          item.totalitem.format(2, true);
        if (parametroligado(geral->clientparam2, "PARAM203") && tprvendaoriginal > item.precovenda)
            valores = " X " + linhascupom::preco(tprvendaoriginal, numdecimais) + " = " +
                      (item.quantidade * tprvendaoriginal).format(2, true) + "      Desc " +
                      (-tdescontodoitem).format(2, true) + " = " +
                      item.precovenda.format(numdecimais, true);
        QString aliquota;
        if (!item.icms_saida.isZero())
            aliquota = item.icms_saida.format(2, true) + "%";
        else if (!item.iss.isZero())
            aliquota = item.iss.format(2, true) + "%";
        const QStringList segunda{QString(), q + "  " + item.unidade, valores, aliquota};
        tdatacupom = datasql(geral->datahoje);
        thoracupom = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
        tributositem(item, clientprodutos, tela, geral->clientlojas);

        // The row and the till's flags in one transaction, so that a stop at any moment
        // leaves either both or neither.
        if (codigocliente.trimmed().isEmpty()) codigocliente = QStringLiteral("0");
        if (tcodgrade.isEmpty()) tcodgrade = QStringLiteral("0");
        const QString linha = linhapdv(item);
        QString flags = "update flags set fechoupdv=" + quoted(QStringLiteral("NAO"));
        // The sale's state goes with its first item, and again with an item that changed it
        // (a pre-sale's buyer, the seller's price table): the flags then never open a sale
        // under an earlier sale's state.
        const QString estado = estadovenda();
        const bool mudouestado = !m_estadonaolido && estado != m_estadogravado;
        if (mudouestado) flags += "," + estado;
        // After the sale's first item the flag is already down: a row left as it is costs the
        // disk no page, and forced writes make every page a wait.
        if (m_numeropendente)
            flags += ",numeropdvaberto=" + quoted(QString::number(tnumero));
        else if (!mudouestado)
            flags +=
                " where coalesce(fechoupdv," + quoted({}) + ")<>" + quoted(QStringLiteral("NAO"));
        // The flags first: a block that begins with them needs no lock on their row. A refused
        // row is told once, by the item's own message below.
        const ResultadoGravacao gravou = gravacaodeblocosemaviso(flags + ";\n" + linha + ";");
        if (gravou) {
            m_numeropendente = false;
            if (mudouestado) m_estadogravado = estado;
            escrevelinhas(primeira, segunda);
            ultimalinha = cupom->linha();
            MENSAGEM2->setText(q + "  " + item.unidade + "  X " +
                               item.precovenda.format(numdecimais, true));
            mensagem3->setText(item.totalitem.format(2, true));
            mensagemteclado(mensagem->text().trimmed(),
                            MENSAGEM2->text().trimmed() + " Total: " + mensagem3->text().trimmed());
        } else {
            nitem = anterior;
            bloqueiaentrada(QStringLiteral("0"));
            // A row another station or process held past the limit is no fault of the item:
            // the operator is told so, not shown the statement, and registers it again.
            if (conflitobloqueio(gravou.falha()))
                erro("Não conseguiu gravar o item: " + gravou.falha() +
                     ". Registre o item novamente.");
            else
                erro("Não conseguiu gravar:  " + linha);
            gravalog("não consegui gravar pdv: \r" + linha + "\r" + gravou.falha());
        }
        if (nitem == anterior)
            calcula();
        else
            somaitem(item, clientprodutos.fieldByName("grupo").asInteger());
        bloqueiaentrada(QStringLiteral("0"));
        tnserieproduto.clear();
        geral->nserieproduto.clear();
        resetaentrada();
    } catch (const std::exception &e) {
        nitem = anterior;
        erro("4) Erro ao gravarpdv: " + textoerro(e));
        // the serial number typed for this item is no next item's
        tnserieproduto.clear();
        geral->nserieproduto.clear();
        resetaentrada();
    }
}

QString Tfbalcora1::linhapdv(const ItemVenda &item) const
{
    const Dataset *orcamento = orcamentocarregado();
    const auto doorcamento = [&](const char *campo) {
        if (!orcamento || !orcamento->hasField(QLatin1String(campo))) return Money();
        const Money v = orcamento->fieldByName(QLatin1String(campo)).asMoney();
        return v > Money() ? v : Money();
    };
    const QString produtoservico = texto(clientprodutos, "produto_servico");
    const Campo baixa = clientprodutos.fieldByName(QStringLiteral("baixaestoque"));
    const std::vector<std::pair<const char *, QString>> colunas = {
        {"numero", QString::number(tnumero)},
        {"codigoproduto", textosql(codorigem, 15)},
        {"codigobarra", textosql(codigobarra, 15)},
        // the stations read the open sale's texts without quotes
        {"descricao", textosql(removeaspas(item.descricao), 60)},
        {"marca", textosql(removeaspas(item.marca), 30)},
        {"precovenda", numero(item.precovenda)},
        {"prvendaoriginal", numero(tprvendaoriginal)},
        {"descontodoitem", numero(item.descontodoitem)},
        {"quantidade", numero(item.quantidade)},
        {"unidade", textosql(item.unidade, 6)},
        {"unidade_convertida", textosql(item.unidade_convertida, 6)},
        {"totalitem", numero(item.totalitem)},
        {"data", quoted(tdatacupom)},
        {"hora", textosql(thoracupom, 10)},
        {"nomedocomputador", textosql(removeaspas(lenomecomputador()).left(20).trimmed(), 20)},
        {"tributacao_ecf", quoted({})},
        {"nitem", QString::number(nitem)},
        {"volume", numero(item.volume)},
        {"prcusto", numero(item.prcusto)},
        {"icms_saida", numero(item.icms_saida)},
        {"iss", numero(item.iss)},
        {"estoque", QStringLiteral("0")},
        {"produto_servico",
         textosql(produtoservico.trimmed().isEmpty() ? QStringLiteral("NAO") : produtoservico, 3)},
        {"baixaestoque", textosql(baixa.isNull() ? QStringLiteral("SIM") : baixa.asString(), 3)},
        {"codorigem", codigointeiro(texto(clientprodutos, "codigo"))},
        {"codgrade", codigointeiro(tcodgrade)},
        {"cliente", codigointeiro(codigocliente)},
        {"vendedor", QString::number(tvendedor)},
        {"totalitempromocao", numero(item.totalitempromocao)},
        {"grupo", QString::number(clientprodutos.fieldByName("grupo").asInteger())},
        {"cpfcnpj", textosql(cpfgeral, 18)},
        {"base_calculo_item", numero(item.base_calculo_item())},
        {"icm_item", numero(item.icm_item())},
        {"situacao_tributaria", textosql(item.situacao_tributaria, 3)},
        {"cfopdoproduto", textosql(item.cfopdoproduto.trimmed(), 5)},
        {"preducao", numero(item.preducao)},
        {"base_calculo_substituicao", numero(item.base_calculo_substituicao)},
        {"icms_substituicao", numero(item.icms_substituicao)},
        {"base_calculo_ipi", numero(item.base_calculo_ipi)},
        {"ipi", numero(item.ipi)},
        {"ipi_item", numero(item.ipi_item)},
        {"situacao_tributariaipi", textosql(item.situacao_tributariaipi, 2)},
        {"mvasubstituicao", numero(item.mvasubstituicao)},
        {"iss_item", QStringLiteral("0")},
        {"transportadora",
         QString::number(orcamento && orcamento->hasField(QStringLiteral("transportadora"))
                             ? std::max(0, orcamento->fieldByName("transportadora").asInteger())
                             : 0)},
        {"observacao", textosql(observacao, 200)},
        {"acrescimo", numero(tacrescimo)},
        {"frete", numero(doorcamento("frete"))},
        {"desconto", numero(tdesconto)},
        {"tamanho0", numero(item.tamanho0)},
        {"tamanho1", numero(item.tamanho1)},
        {"tamanho2", numero(item.tamanho2)},
        {"tamanho3", numero(item.tamanho3)},
        {"conversao_estoque", numero(item.conversao_estoque)},
        {"vraproximadoimposto", numero(item.vraproximadoimposto)},
        {"vraproximadoimpostoestadual", numero(item.vraproximadoimpostoestadual)},
        {"vraproximadoimpostomunicipal", numero(item.vraproximadoimpostomunicipal)},
        {"situacao_tributariapis", textosql(item.situacao_tributariapis, 3)},
        {"base_calculo_pis", numero(item.base_calculo_pis)},
        {"aliquotapis", numero(item.aliquotapis)},
        {"valorpis", numero(item.valorpis)},
        {"situacao_tributariacofins", textosql(item.situacao_tributariacofins, 3)},
        {"base_calculo_cofins", numero(item.base_calculo_cofins)},
        {"aliquotacofins", numero(item.aliquotacofins)},
        {"valorcofins", numero(item.valorcofins)},
        {"baixacomposicaonavenda", textosql(texto(clientprodutos, "baixacomposicaonavenda"), 3)},
        {"aliquotaicmdesoneracao", numero(item.aliquotaicmdesoneracao)},
        {"valoricmdesoneracao", numero(item.valoricmdesoneracao)},
        {"permitedesconto", textosql(texto(clientprodutos, "permitedesconto").trimmed(), 3)},
        {"nserie", textosql(tnserieproduto, 25)},
        {"ref_cst", textosql(item.ref_cst, 3)},
        {"ref_cclastrib", textosql(item.ref_cclastrib, 6)},
        {"ref_cstregular", textosql(item.ref_cstregular, 3)},
        {"ref_cclastribregular", textosql(item.ref_cclastribregular, 6)},
        {"ref_bc", numero(item.ref_bc)},
        {"cbs_aliquota", numero(item.cbs_aliquota)},
        {"cbs_predaliq", numero(item.cbs_predaliq)},
        {"cbs_paliqefet", numero(item.cbs_paliqefet)},
        {"cbs_valor", numero(item.cbs_valor)},
        {"ibsestadual_aliquota", numero(item.ibsestadual_aliquota)},
        {"ibsestadual_predaliq", numero(item.ibsestadual_predaliq)},
        {"ibsestadual_paliqefet", numero(item.ibsestadual_paliqefet)},
        {"ibsestadual_valor", numero(item.ibsestadual_valor)},
        {"ibsmunicipal_aliquota", numero(item.ibsmunicipal_aliquota)},
        {"ibsmunicipal_predaliq", numero(item.ibsmunicipal_predaliq)},
        {"ibsmunicipal_paliqefet", numero(item.ibsmunicipal_paliqefet)},
        {"ibsmunicipal_valor", numero(item.ibsmunicipal_valor)},
        {"ibs_valor", numero(item.ibs_valor)},
        {"pAliqEfetRegIBSUF", numero(item.pAliqEfetRegIBSUF)},
        {"vTribRegIBSUF", numero(item.vTribRegIBSUF)},
        {"pAliqEfetRegIBSMun", numero(item.pAliqEfetRegIBSMun)},
        {"vTribRegIBSMun", numero(item.vTribRegIBSMun)},
        {"pAliqEfetRegCBS", numero(item.pAliqEfetRegCBS)},
        {"vTribRegCBS", numero(item.vTribRegCBS)},
        {"pDifCBS", numero(item.pDifCBS)},
        {"vDifCBS", numero(item.vDifCBS)},
        {"pDifIBSUF", numero(item.pDifIBSUF)},
        {"vDifIBSUF", numero(item.vDifIBSUF)},
        {"pDifIBSMun", numero(item.pDifIBSMun)},
        {"vDifIBSMun", numero(item.vDifIBSMun)},
    };
    QStringList nomes;
    QStringList valores;
    for (const auto &[nome, valor] : colunas) {
        nomes << QLatin1String(nome);
        valores << valor;
    }
    return "insert into pdv(" + nomes.join(',') + ") values(" + valores.join(',') + ")";
}
