#pragma once

#include <QDialog>

#include "ugrupos.h"
#include "umarcas.h"
#include "usecoes.h"
#include "usubgru.h"
#include "uunidade.h"

// The registries the product form opens from its "+" labels: brands, units, sections,
// subgroups and groups have their forms; suppliers keep their name and instance and, until
// their own form is built, show an empty window that Esc closes.
class TfRegistro : public QDialog
{
    Q_OBJECT

public:
    TfRegistro(QWidget *parent, const QString &titulo, TfRegistro **instancia);
    ~TfRegistro() override;

private:
    TfRegistro **m_instancia;
};

#define BALCORA_REGISTRO(Classe, instancia, titulo)                                                \
    class Classe;                                                                                  \
    extern Classe *instancia;                                                                      \
    class Classe : public TfRegistro                                                               \
    {                                                                                              \
    public:                                                                                        \
        explicit Classe(QWidget *parent = nullptr)                                                 \
            : TfRegistro(                                                                          \
                  parent, QStringLiteral(titulo), reinterpret_cast<TfRegistro **>(&instancia))     \
        {}                                                                                         \
    };

BALCORA_REGISTRO(Tforneced, forneced, "Cadastro de Fornecedores")

#undef BALCORA_REGISTRO
