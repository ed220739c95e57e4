// The NFC-e builder (geranfce1): its run, the identification, the technical-responsible group,
// the emitter and the recipient.
#include "construcaonfce.h"
#include "emissaonfce.h"

#include "core/comprador.h"
#include "core/documentos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/inifile.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

using namespace construcao;

namespace {

QString cliente(const QString &coluna)
{
    return campo(geral->clientclientes, coluna).asString();
}

// "0" + the digits of the text, as an integer; 0 when that is no number.
int codigo0(const QString &texto)
{
    bool ok = false;
    const int n = (u'0' + sonumeros(texto.trimmed())).toInt(&ok);
    return ok ? n : 0;
}

} // namespace

EmissaoNFCe::EmissaoNFCe()
    : sqlfecnota(&geral->conexao, QStringLiteral("sqlfecnota"))
    , sqlitens(&geral->conexao, QStringLiteral("sqlitens"))
    , sqlprodutos(&geral->conexao, QStringLiteral("sqlprodutos"))
    , sqltipovend(&geral->conexao, QStringLiteral("sqltipovend"))
    , sqldiversos(&geral->conexao, QStringLiteral("sqldiversos"))
    , sqldiversosretaguarda(qualpdv == 2 ? &geral->conexao : &geral->pdv,
                            QStringLiteral("sqldiversosretaguarda"))
{}

void EmissaoNFCe::abrenota()
{
    sqlfecnota.close();
    sqlfecnota.open("Select * from fec_nota where numero=" + N(numven));
}

void EmissaoNFCe::geranfce1(const QString &numeronota)
{
    totalpisicms = totalpisiss = totalcofinsicms = totalcofinsiss = Money();
    totalbaseicm = totalicms = gbase_calculo_substituicao = gvalor_icms_substituicao = Money();
    totaldosprodutos = totaldosservicos = totalvoutro = Money();
    m_somabase = m_somaibs = m_somaibsuf = m_somaibsmun = m_somacbs = Money();
    m_somadifuf = m_somadifmun = m_somadifcbs = m_somaibsmono = m_somacbsmono = Money();
    m_somafcpstret = m_somadesoneracao = m_somaqtdmono = m_somavalormono = m_somaaproximado =
        Money();
    m_aproximadofederal = m_aproximadoestadual = m_aproximadomunicipal = Money();
    m_textoconsumidor.clear();
    ACBrNFe1.limpa();
    nfe::NFe &n = ACBrNFe1.adiciona().nfe;
    // The identification, the emitter and the recipient, each under a guard of its own: a
    // failure leaves its code and the build goes on with the next group
    try {
        identificacao(n, numeronota);
    } catch (const std::exception &) {
        coderro = 4;
    }
    responsaveltecnico(n);
    try {
        emitente(n);
    } catch (const std::exception &) {
        coderro = 5;
    }
    try {
        destinatario(n);
    } catch (const std::exception &e) {
        coderro = 7;
        mensagem(QStringLiteral("Confirmação"),
                 "Erro na identificação do cliente: " + QString::fromUtf8(e.what()),
                 QStringLiteral("AVISO"));
    }
    if (!itens(n)) return;
    totais(n);
    n.modFrete = 9;
    informacoesadicionais(n);
    pagamentos(n);
    mstatus << (geral->modocontigencianfce ? QStringLiteral("NFC-e Gerada em modo Contigência")
                                           : QStringLiteral("NFC-e Gerada"));
}

void EmissaoNFCe::identificacao(nfe::NFe &n, const QString &numeronota)
{
    nfe::Ide &ide = n.ide;
    ide.cNF = codigonumericonfce(sqlfecnota.fieldByName(QStringLiteral("numero")).asInteger(),
                                 inteirovalido(numeronota));
    ide.natOp = QStringLiteral("VENDA DE MERCADORIA");
    const QString cfop = sqlfecnota.fieldByName(QStringLiteral("cfop")).asString().trimmed();
    if (!cfop.isEmpty()) {
        sqldiversos.close();
        sqldiversos.open("select descricao from cfop where cfop=" + quoted(cfop));
        if (!sqldiversos.isEmpty())
            ide.natOp =
                esquerda(sqldiversos.fieldByName(QStringLiteral("descricao")).asString(), 60);
    }
    sqldiversos.close();
    sqldiversos.open("select codigo from receber where nro_venda=" +
                     N(sqlfecnota.fieldByName(QStringLiteral("numero")).asInteger()));
    ide.indPag = sqldiversos.isEmpty() ? 0 : 1;
    sqldiversos.close();
    nserienf = 1;
    const Campo serie = geral->clientlojas.fieldByName(QStringLiteral("nseriemod65"));
    if (!serie.isNull()) nserienf = serie.asInteger();
    ide.serie = nserienf;
    // An NFC-e carries no exit date (the authorities refuse it); it is kept, not written
    ide.mod = 65;
    ide.nNF = inteirovalido(numeronota);
    // One reading of the clock: a contingency starting on the next day's midnight would come
    // after the note it covers
    ide.dhEmi = emissaocontingencia.isValid()
                    ? emissaocontingencia
                    : (relogio ? relogio() : QDateTime::currentDateTime());
    ide.dhSaiEnt = ide.dhEmi;
    ide.tpNF = 1;
    ide.tpEmis = 1;
    if (geral->modocontigencianfce || emissaocontingencia.isValid()) {
        ide.tpEmis = 9;
        ide.xJust = QStringLiteral("PROBLEMA DE COMUNICACAO NO COMPUTADOR DO EMISSOR");
        ide.dhCont = QDateTime(ide.dhEmi.date(), QTime(0, 0));
    }
    // The mark is what sends a contingency note later: a note built without it would never go.
    if (!gravabanco(
            "update fec_nota set tipoemissao=" +
            quoted(ide.tpEmis == 9 ? QStringLiteral("CONTIGENCIA") : QStringLiteral("NORMAL")) +
            " where numero=" + N(numven))) {
        const QString falha = "Erro ao gravar o tipo de emissão: " + ultimafalhagravacao();
        gravalog(falha);
        throw ErroBanco(falha);
    }
    const Campo ambiente = geral->clientlojas.fieldByName(QStringLiteral("nfetipoambiente"));
    ide.tpAmb = !ambiente.isNull() && ambiente.asInteger() == 1 ? 1 : 2;
    ide.verProc = QStringLiteral("4.0.0.0");
    ide.cUF = inteirovalido(codigoufibge(dadoloja(QStringLiteral("UF")).trimmed().toUpper()));
    try {
        ide.cMunFG = inteirovalido(ta(sonumeros(dadoloja(QStringLiteral("codcidade")))));
    } catch (const std::exception &) {
        coderro = 3;
    }
    ide.finNFe = 1;
    ide.tpImp = 4;
    ide.indFinal = 1;
    ide.indPres = 1;
    mstatus << QStringLiteral("Cabeçalho da NFe gerada");
}

// The software house that answers for the till, when the store sends the group: four values of
// the installation ("c:\duvela\config.ini", section RESPONSAVELTECNICO: CNPJ, Contato, Email,
// Fone), none by default; without all four no group is written.
void EmissaoNFCe::responsaveltecnico(nfe::NFe &n)
{
    if (dadoloja(QStringLiteral("informarresponsaveltecnico")) != QLatin1String("SIM")) return;
    const IniFile config(QStringLiteral("c:\\duvela\\config.ini"));
    const QString secao = QStringLiteral("RESPONSAVELTECNICO");
    nfe::InfRespTec r{config.readString(secao, QStringLiteral("CNPJ")),
                      config.readString(secao, QStringLiteral("Contato")),
                      config.readString(secao, QStringLiteral("Email")),
                      config.readString(secao, QStringLiteral("Fone"))};
    if (r.CNPJ.isEmpty() || r.xContato.isEmpty() || r.email.isEmpty() || r.fone.isEmpty()) return;
    n.infRespTec = r;
}

void EmissaoNFCe::emitente(nfe::NFe &n)
{
    nfe::Emit &e = n.emitente;
    nfe::Endereco &end = e.enderEmit;
    e.CNPJ = dadoloja(QStringLiteral("cnpj"));
    e.IE = sonumeros(dadoloja(QStringLiteral("inscricao")));
    e.xNome = tiraacentos(dadoloja(QStringLiteral("nome")));
    e.xFant = tiraacentos(dadoloja(QStringLiteral("fantasia")));
    end.fone = esquerda(sonumeros(dadoloja(QStringLiteral("fone"))), 12);
    end.CEP = inteirovalido(sonumeros(tiraacentos(dadoloja(QStringLiteral("cep")))));
    end.xLgr = tiraacentos(dadoloja(QStringLiteral("endereco")));
    end.nro = tiraacentos(dadoloja(QStringLiteral("numero")));
    end.xCpl = tiraacentos(dadoloja(QStringLiteral("complemento")));
    end.xBairro = tiraacentos(dadoloja(QStringLiteral("bairro")));
    end.cMun = inteirovalido(tiraacentos(dadoloja(QStringLiteral("codcidade"))));
    end.xMun = tiraacentos(dadoloja(QStringLiteral("cidade")));
    end.UF = tiraacentos(dadoloja(QStringLiteral("uf")));
    end.cPais = inteirovalido(tiraacentos(dadoloja(QStringLiteral("codigopais"))));
    end.xPais = QStringLiteral("BRASIL");
    e.IEST = sonumeros(dadoloja(QStringLiteral("inscricaosub")));
    e.IM = sonumeros(dadoloja(QStringLiteral("inscricaomun")));
    e.CNAE = dadoloja(QStringLiteral("cnae"));
    e.CRT = crt >= 2 && crt <= 4 ? crt : 1;
    mstatus << QStringLiteral("Dados do Emitente gerado com sucesso");
}

void EmissaoNFCe::destinatario(nfe::NFe &n)
{
    nfe::Dest &d = n.dest;
    QString documento;
    if (comprador(geral->clientclientes) && (!cliente(QStringLiteral("cnpj")).trimmed().isEmpty() ||
                                             !cliente(QStringLiteral("cpf")).trimmed().isEmpty())) {
        const QString cnpj = cliente(QStringLiteral("cnpj")).trimmed();
        documento =
            !cnpj.isEmpty() ? sonumeros(cnpj) : sonumeros(cliente(QStringLiteral("cpf")).trimmed());
    }
    const QString dafatura =
        sqlfecnota.fieldByName(QStringLiteral("cnpj_cpf")).asString().trimmed();
    if (documento.isEmpty() && !dafatura.isEmpty()) documento = dafatura;
    documento = sonumeros(documento);
    // Only a CPF or a CNPJ whose check digits hold names the buyer: anything else (a few
    // digits typed and left behind) would have the note refused, and the sale with it
    if (!(documento.size() == 11 && validacpf(documento)) &&
        !(documento.size() == 14 && validacnpj(documento)))
        documento.clear();
    if (documento == sonumeros(n.emitente.CNPJ)) documento.clear();
    // A buyer's CNPJ goes on notes dated before the 4th of May 2026: judged by the note's own
    // date, not the business date, which a till left open past midnight still holds
    const QDate datanota = n.ide.dhEmi.isValid()
                               ? n.ide.dhEmi.date()
                               : (relogio ? relogio() : QDateTime::currentDateTime()).date();
    bool enviado = false;
    if ((u'0' + documento).toLongLong() > 0 &&
        !(documento.size() == 14 && datanota >= QDate(2026, 5, 4))) {
        enviado = true;
        d.CNPJCPF = documento;
        d.IE.clear();
        d.indIEDest = 9;
        d.ISUF.clear();
        nfe::Endereco &end = d.enderDest;
        if (comprador(geral->clientclientes)) {
            d.xNome = ta(cliente(QStringLiteral("nome")));
            const std::pair<const char *, const char *> fones[] = {
                {"dddfoneresidencial", "foneresidencial"},
                {"dddfonecontato", "fonecontato"},
                {nullptr, "telefone_trabalho"},
                {"dddfonemovel", "fonemovel"},
            };
            // The first of them that holds anything, its area code included: an area code
            // typed without its number is taken as it stands (too short to be written).
            for (const auto &[ddd, numero] : fones) {
                const QString area = ddd ? sonumeros(ta(cliente(QLatin1String(ddd)))) : QString();
                const QString fone = area + ta(cliente(QLatin1String(numero)));
                if (fone.isEmpty()) continue;
                end.fone = esquerda(sonumeros(fone), 12);
                break;
            }
            const int cep = codigo0(ta(cliente(QStringLiteral("cepr"))));
            if (cep != 0) end.CEP = cep;
            auto ou = [](const QString &valor, const QString &padrao) {
                return valor.isEmpty() ? padrao : valor;
            };
            const QString nao = QStringLiteral("NAO INFORMADO");
            end.xLgr = ou(ta(cliente(QStringLiteral("enderecor"))), nao);
            end.nro = ou(ta(cliente(QStringLiteral("numeror"))), QStringLiteral("S/N"));
            end.xCpl = ta(cliente(QStringLiteral("complementor")));
            end.xBairro = ou(ta(cliente(QStringLiteral("bairror"))), nao);
            end.cMun = codigo0(cliente(QStringLiteral("codcidader")));
            if (end.cMun == 0) end.cMun = codigo0(dadoloja(QStringLiteral("codcidade")));
            end.xMun = ou(ta(cliente(QStringLiteral("cidader"))), nao);
            if (ufdestino.isEmpty()) ufdestino = dadoloja(QStringLiteral("uf"));
            end.UF = ufdestino;
            end.cPais = 1058;
            end.xPais = QStringLiteral("BRASIL");
        } else {
            d.xNome = ta(sqlfecnota.fieldByName(QStringLiteral("nome")).asString());
            const QString endereco =
                ta(sqlfecnota.fieldByName(QStringLiteral("endereco")).asString());
            if (!endereco.isEmpty()) {
                auto maiuscula = [](const QString &t) { return ta(t).toUpper(); };
                end.xLgr = endereco;
                end.nro = QStringLiteral("S/N");
                end.UF = maiuscula(sqlfecnota.fieldByName(QStringLiteral("uf")).asString());
                if (end.UF.isEmpty()) end.UF = maiuscula(dadoloja(QStringLiteral("uf")));
                end.xBairro =
                    maiuscula(sqlfecnota.fieldByName(QStringLiteral("bairro")).asString());
                if (end.xBairro.isEmpty()) end.xBairro = QStringLiteral("NAO INFORMADO");
                end.cMun = codigo0(dadoloja(QStringLiteral("codcidade")));
                end.xMun = maiuscula(sqlfecnota.fieldByName(QStringLiteral("cidade")).asString());
                if (end.xMun.isEmpty()) end.xMun = QStringLiteral("NAO INFORMADO");
                end.cPais = 1058;
                end.xPais = QStringLiteral("BRASIL");
            }
        }
    }
    // An anonymous consumer; what the operator typed of the buyer goes to the additional
    // information instead
    if (!enviado) {
        d = nfe::Dest{};
        d.xNome = QStringLiteral("CONSUMIDOR");
        d.enderDest.cPais = 1058;
        d.enderDest.xPais = QStringLiteral("BRASIL");
        auto f = [this](const char *coluna) {
            return sqlfecnota.fieldByName(QLatin1String(coluna)).asString().trimmed();
        };
        QString t = f("nome");
        if (!f("endereco").isEmpty()) t += "\r" + f("endereco");
        if (!t.isEmpty() && !f("cidade").isEmpty()) t += "  -  " + f("cidade");
        if (!f("bairro").isEmpty()) t += "  " + f("bairro");
        if (!t.isEmpty() && !f("telefone1").isEmpty()) t += "\r" + f("telefone1") + "\r";
        m_textoconsumidor = t;
    }
    mstatus << QStringLiteral("Dados do destinatário gerado com sucesso");
}
