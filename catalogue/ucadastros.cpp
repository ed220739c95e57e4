/*
 * Keeps a caller-supplied pointer in step with a dialog's life: set on construction, nulled on
 * destruction only while it still names that dialog.
 */
#include "ucadastros.h"

Tfmarcas *fmarcas = nullptr;
Tfunidade *funidade = nullptr;
Tfsecoes *fsecoes = nullptr;
Tfsubgru *fsubgru = nullptr;
Tfgrupos *fgrupos = nullptr;
Tforneced *forneced = nullptr;

TfRegistro::TfRegistro(QWidget *parent, const QString &titulo, TfRegistro **instancia)
    : QDialog(parent)
    , m_instancia(instancia)
{
    setWindowTitle(titulo);
    *m_instancia = this;
}

TfRegistro::~TfRegistro()
{
    if (*m_instancia == this) *m_instancia = nullptr;
}
