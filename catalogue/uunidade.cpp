/*
 * Runs the units-of-measure form on top of TfAuxiliar: the constructor lays out the fields and
 * opens geral->cliunidades, and the overrides hand that dataset, the table name and the tunidade
 * edit to the base class's helpers. The dataset belongs to geral, not to the form, so bvoltarClick
 * closes it before the base class's own handling runs.
 */
#include "uunidade.h"

#include "core/cadastro.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"

#include <QLineEdit>

Tfunidade *funidade = nullptr;

Tfunidade::Tfunidade(QWidget *parent)
    : TfAuxiliar(
          parent, QStringLiteral("Unidades de medidas"), reinterpret_cast<TfAuxiliar **>(&funidade))
{
    setWindowTitle(QStringLiteral("Unidades"));
    campo("tcodigo", QStringLiteral("Código:"), 5, false);
    campo("tunidade", QStringLiteral("Unidade:"), 6, true);
    campo("tdescricao", QStringLiteral("Descrição:"), 100, true);
    termina();
    try {
        // Without geral the fields are still built, only with no data behind them; a failure to
        // open is reported here instead of leaving the constructor.
        if (geral) geral->cliunidades.open("select * from unidades");
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
}

Tfunidade::~Tfunidade()
{
    fechatabelas();
}

void Tfunidade::FormActivate()
{
    if (!pegaresultado(QString())) return;
    // A blank retornoconsulta means there is no record to load, so the form stays as it was.
    if (retornoconsulta.trimmed().isEmpty() || !geral) return;
    carregaresultado(QStringLiteral("unidades"), geral->cliunidades, edit("tunidade"));
}

void Tfunidade::binserirClick()
{
    iniciainclusao(QStringLiteral("GEN_UNIDADES_ID"), edit("tunidade"));
}

void Tfunidade::bsalvarClick()
{
    gravapropria(QStringLiteral("unidades"), geral->cliunidades, edit("tunidade"));
}

void Tfunidade::bexcluirClick()
{
    apagapropria(QStringLiteral("unidades"), geral->cliunidades);
}

void Tfunidade::bvoltarClick()
{
    if (geral) geral->cliunidades.close();
    TfAuxiliar::bvoltarClick();
}

void Tfunidade::navega(int movimento)
{
    navegapropria(geral->cliunidades, movimento);
}

void Tfunidade::consulta()
{
    consultapropria(QStringLiteral("select * FROM UNIDADES"), QStringLiteral("UNIDADES"),
                    QStringLiteral("Erro ao tentar exibir o formulário de Unidades!!"));
}
