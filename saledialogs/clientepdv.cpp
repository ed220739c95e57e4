/*
 * Turns a customer row into the texts and labels of the till's dialogs. A caller completes
 * selecionacliente with its condition, runs it and hands the resulting Dataset to the functions
 * here, which run no query themselves. LinhaCliente holds plain pointers to widgets owned by the
 * parent `corpo`, so monta has to run before mostra or esvazia.
 */
#include "clientepdv.h"

#include "core/rotinas.h"

#include "core/widgets/evnumedit.h"

#include <QBoxLayout>
#include <QLabel>

const QString selecionacliente = QStringLiteral(
    "select codigo,cpf,cnpj,nome,enderecor,desativafc,cidader,bairror,numeror,fonecontato,"
    "foneresidencial,fonemovel,idzulpa,tipocontribuinte,ufr,codcidader from clientes where ");

const QString consultaclientes = QStringLiteral(
    "select CODIGO,NOME,ENDERECOR,CIDADER,CPF,CNPJ,foneresidencial,fonecontato,fonemovel FROM "
    "CLIENTES");
// Starts with a blank because it is appended straight after the table name that ends
// consultaclientes.
const QString nenhumcliente = QStringLiteral(" where 1=2");

bool clientedesativado(const Dataset &cliente)
{
    // An empty row counts as not barred, so a caller has to test for a customer not found on its
    // own.
    return !cliente.isEmpty() &&
           cliente.fieldByName(QStringLiteral("desativafc")).asString().toUpper() ==
               QLatin1String("SIM");
}

QString textoclientedesativado(const Dataset &cliente)
{
    return "O Cliente " + cliente.fieldByName(QStringLiteral("nome")).asString() +
           " está desativado para uso no frente de caixa";
}

QString enderecocliente(const Dataset &cliente, const QString &separador, int largura)
{
    QString endereco = cliente.fieldByName(QStringLiteral("enderecor")).asString();
    // Only the street is cut; the number goes on afterwards, so a long street cannot push it out.
    // With `largura` 60, a street of 70 characters, ", " and "12" give 64 characters.
    if (largura > 0) endereco = esquerda(endereco, largura);
    const QString numero = cliente.fieldByName(QStringLiteral("numeror")).asString();
    if (!numero.trimmed().isEmpty()) endereco += separador + numero;
    return endereco;
}

void LinhaCliente::monta(QWidget *corpo,
                         QBoxLayout *raiz,
                         const QString &rotulo,
                         int digitos,
                         QObject *filtro,
                         bool emlinha)
{
    auto *linha = new QHBoxLayout;
    linha->addWidget(new QLabel(rotulo, corpo));
    tcliente = new TEvNumEdit(corpo);
    tcliente->setCodigo(digitos);
    tcliente->installEventFilter(filtro);
    linha->addWidget(tcliente);
    tnome = new QLabel(corpo);
    linha->addWidget(tnome, 1);
    raiz->addLayout(linha);
    tendereco = new QLabel(corpo);
    cnpjcpf = new QLabel(corpo);
    telefone = new QLabel(corpo);
    // Without `emlinha` this is `raiz` itself, which is why only a new row layout is added to
    // `raiz` below.
    QBoxLayout *dados = emlinha ? new QHBoxLayout : raiz;
    for (QLabel *l : {tendereco, cnpjcpf, telefone})
        dados->addWidget(l);
    if (emlinha) raiz->addLayout(dados);
}

void LinhaCliente::esvazia() const
{
    for (QLabel *l : {tnome, tendereco, cnpjcpf, telefone})
        l->clear();
}

void LinhaCliente::mostra(const Dataset &cliente, const QString &separador) const
{
    // Clearing first keeps the previous customer's data from staying on screen when the row is
    // empty.
    esvazia();
    if (cliente.isEmpty()) return;
    tnome->setText(esquerda(cliente.fieldByName(QStringLiteral("nome")).asString(), 60));
    tendereco->setText(enderecocliente(cliente, separador, 60));
    const QString cpf = cliente.fieldByName(QStringLiteral("cpf")).asString();
    cnpjcpf->setText(
        !cpf.trimmed().isEmpty() ? cpf : cliente.fieldByName(QStringLiteral("cnpj")).asString());
    for (const char *fone : {"foneresidencial", "fonecontato", "fonemovel"}) {
        const QString f = cliente.fieldByName(QString::fromLatin1(fone)).asString();
        if (!f.trimmed().isEmpty()) {
            telefone->setText(f);
            break;
        }
    }
}
