/*
 * Edits the brand records on the frame that TfAuxiliar supplies: the constructor lays out the
 * fields, and the button methods hand the table name, the shared dataset geral->climarcas and the
 * name's edit to the base's routines. A search leaves its answer in retornoconsulta, which
 * FormActivate reads to load the brand. The dataset is closed on leaving by the back button and
 * again on destruction, both of which allow for geral being null.
 */
#include "umarcas.h"

#include "core/cadastro.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"

#include <QLineEdit>

Tfmarcas *fmarcas = nullptr;

Tfmarcas::Tfmarcas(QWidget *parent)
    : TfAuxiliar(parent, QStringLiteral("Marcas"), reinterpret_cast<TfAuxiliar **>(&fmarcas))
{
    campo("tcodigo", QStringLiteral("Código:"), 5, false);
    // The column holds 30 letters.
    QLineEdit *tmarca = campo("tmarca", QStringLiteral("Marca:"), 30, true);
    numero("tcomissao", QStringLiteral("Comissão:"), 2, 6);
    TEvNumEdit *tdesconto = numero("tdescontomaximo", QStringLiteral("Desconto Máximo:"), 2, 6);
    termina();
    connect(tmarca, &QLineEdit::editingFinished, this, [this] { tmarcaExit(); });
    // Enter also ends an edit, but with the focus still in the field; the record is saved just
    // when the focus has left it and the form is on screen.
    connect(tdesconto, &QLineEdit::editingFinished, this, [this] {
        if (isVisible() && num("tdescontomaximo")->hasFocus() == false) bsalvarClick();
    });
    retornoconsulta.clear();
}

Tfmarcas::~Tfmarcas()
{
    if (geral) geral->climarcas.close();
}

void Tfmarcas::tmarcaExit()
{
    QLineEdit *e = edit("tmarca");
    e->setText(tiraacentos(e->text()));
}

void Tfmarcas::FormActivate()
{
    if (!pegaresultado(QStringLiteral("CONSULTAMARCAS"))) return;
    if (retornoconsulta.trimmed().isEmpty() || !geral) return;
    carregaresultado(QStringLiteral("marcas"), geral->climarcas, edit("tmarca"));
}

void Tfmarcas::binserirClick()
{
    iniciainclusao(QStringLiteral("GEN_MARCAS_ID"), edit("tmarca"));
}

void Tfmarcas::bsalvarClick()
{
    tmarcaExit();
    gravapropria(QStringLiteral("marcas"), geral->climarcas, edit("tmarca"));
}

void Tfmarcas::bexcluirClick()
{
    apagapropria(QStringLiteral("marcas"), geral->climarcas);
}

void Tfmarcas::bvoltarClick()
{
    if (geral) geral->climarcas.close();
    TfAuxiliar::bvoltarClick();
}

void Tfmarcas::navega(int movimento)
{
    navegapropria(geral->climarcas, movimento);
}

void Tfmarcas::consulta()
{
    consultapropria(QStringLiteral("select * FROM MARCAS"), QStringLiteral("MARCAS"),
                    QStringLiteral("Erro ao tentar exibir o formulário de Marcas!!"));
}
