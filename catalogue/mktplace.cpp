// The product form's marketplace attributes (voltage, colour, power, flavour): each holds the
// identifier of a value of the integrator's own list, kept locally in tabmktplace and imported
// from the integrator once per database.
#include "montagem.h"
#include "sqlproduto.h"
#include "uprodutos.h"

#include "core/consultatabela.h"
#include "core/erros.h"
#include "core/esperapar.h"
#include "core/gravacao.h"
#include "core/inifile.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uaguarde.h"
#include "core/ugeral.h"
#include "payments/unitintegra.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <memory>

using namespace montagem;

namespace {

const char *const listas[] = {"voltagem", "cor", "potencia", "sabor"};

} // namespace

void Tfprodutos::montamktplace(QWidget *corpo)
{
    auto *g = static_cast<QGridLayout *>(corpo->layout());
    g->addWidget(
        rotulo("rmktplace", QStringLiteral("Configuração dos produtos nas plataformas"), corpo),
        100, 0, 1, 6);
    QLabel **rotulos[] = {&ldescricaovoltagem, &ldescricaocor, &ldescricaopotencia,
                          &ldescricaosabor};
    QPushButton **buscas[] = {&bmktvoltagem, &bmktcor, &bmktpotencia, &bmktsabor};
    QPushButton **importas[] = {&bimportarvoltagem, &bimportarcor, &bimportarpotencia,
                                &bimportarsabor};
    for (int i = 0; i < 4; ++i) {
        const QString lista = QString::fromLatin1(listas[i]);
        QLineEdit *e = edit("t" + lista);
        *rotulos[i] = rotulo("ldescricao" + lista, {}, corpo);
        *buscas[i] = botao("bmkt" + lista, "...", corpo);
        (*buscas[i])->setToolTip(QStringLiteral("Pesquisar registros"));
        *importas[i] = botao("bimportar" + lista, QStringLiteral("+"), corpo);
        (*importas[i])->setToolTip(QStringLiteral("Importar tabela"));
        QWidget *legenda = corpo->findChild<QWidget *>("rt" + lista);
        for (QWidget *w : {static_cast<QWidget *>(e), legenda})
            if (w) g->removeWidget(w);
        linha(g, 101 + i, {legenda, e, *buscas[i], *importas[i], *rotulos[i]});
    }
    g->addWidget(
        rotulo("rgradeintprod", QStringLiteral("Plataformas associadas a esse produto"), corpo),
        105, 0, 1, 6);
    gradeintprod =
        montagem::grade("gradeintprod", corpo,
                        {coluna("id", "ID"), coluna("NOME", "Nome da Plataforma", -1, 200),
                         coluna("codprodplataforma", "ID DO PRODUTO NA PLATAFORMA", -1, 220)});
    g->addWidget(gradeintprod, 106, 0, 1, 6);
}

void Tfprodutos::atributoExit(const QString &lista)
{
    QLabel *rotulos[] = {ldescricaovoltagem, ldescricaocor, ldescricaopotencia, ldescricaosabor};
    for (int i = 0; i < 4; ++i) {
        if (lista != QLatin1String(listas[i])) continue;
        QLineEdit *e = edit("t" + lista);
        rotulos[i]->clear();
        if (e->text().trimmed().isEmpty()) return;
        // A value the list does not hold goes with its description.
        buscanoexitedit("select idtabela,descricao from tabmktplace where tabela=" +
                            quoted(lista.toUpper()) + " and idtabela=" + quoted(e->text()),
                        e, rotulos[i]);
        return;
    }
}

void Tfprodutos::bmktClick(const QString &lista)
{
    QString saida;
    consultaparaedit(lista, edit("t" + lista), saida);
    atributoExit(lista);
}

void Tfprodutos::importatabela(const QString &nome)
{
    if (!geral) return;
    const QString tabela = nome.toUpper();
    auto espera = std::make_unique<Taguarde>();
    espera->setTexto("Importando tabela: " + nome);
    espera->show();
    QString resposta;
    try {
        // The integrator knows the suite by one CNPJ and one token, whatever the store.
        const IniFile servicos(QStringLiteral("c:\\duvela\\servicos.ini"));
        const nlohmann::ordered_json corpo = {
            {"tabela", nome.toStdString()},
            {"cnpj", servicos.readString("SERVICOS", "cnpjmkt").trimmed().toStdString()}};
        // The call goes beside the form, the wait form counting its seconds; a list left
        // from an earlier call must not pass for this reply's rows.
        const QString url = geral->urlapimkt + "tabelas";
        const QString token = servicos.readString("SERVICOS", "tokenmkt");
        EsperaPar aguardando;
        aguardando.texto = "Importando tabela: " + nome;
        aguardando.janela = this;
        aguardando.rotulo = espera->label1;
        if (rotaesperando(aguardando, FDMemTable1, resposta, {},
                          [url, corpo, token](Dataset &linhas, const OpcoesChamada &o) {
                              return chamarotadados(
                                  linhas, url, corpo, token, QStringLiteral("post"),
                                  QStringLiteral("detalhe"), QStringLiteral("mktplace"), o);
                          }) != FimEspera::Pronta)
            resposta = QStringLiteral("O servidor não respondeu a tempo");
    } catch (const std::exception &e) {
        espera.reset();
        erro("Erro ao buscar tabela de " + nome + " " + textoerro(e) + "  Tente novamente");
        return;
    }
    const int linhas = FDMemTable1.active() ? FDMemTable1.recordCount() : 0;
    if (linhas == 0) {
        espera.reset();
        erro("retorno: " + resposta + "  nº de registros: " + QString::number(linhas));
        return;
    }
    // A list this database holds already is not imported again.
    try {
        Dataset q(&geral->conexao, "sqldiversos");
        abre(q, "select * from tabmktplace where tabela=" + quoted(tabela));
        if (q.isEmpty()) {
            espera->setProgresso(0, linhas);
            // The whole list or none of it: half a list would never be completed, since a
            // list that has rows is not imported again.
            QStringList insercoes;
            int feitas = 0;
            for (FDMemTable1.first(); !FDMemTable1.eof(); FDMemTable1.next()) {
                const auto campo = [this](const char *n) {
                    return FDMemTable1.hasField(QLatin1String(n))
                               ? FDMemTable1.fieldByName(QLatin1String(n)).asString()
                               : QString();
                };
                insercoes << "insert into tabmktplace(tabela,idtabela,descricao) values(" +
                                 quoted(tabela) + "," + quoted(campo("idtabela")) + "," +
                                 quoted(esquerda(campo("descricao"), 50)) + ")";
                espera->setProgresso(++feitas, linhas);
            }
            // Plain inserts: nothing of them needs the other dialect's words.
            const QString primeira = insercoes.takeFirst();
            if (!gravabancojunto(primeira, insercoes))
                throw std::runtime_error(ultimafalhagravacao().toStdString());
        }
    } catch (const std::exception &e) {
        espera.reset();
        erro("Erro ao incluir tabela de " + nome + " " + textoerro(e));
        return;
    }
    espera.reset();
}
