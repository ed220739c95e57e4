#pragma once

#include <QDialog>

// The registries the product form opens from its "+" labels: brands, units, sections,
// subgroups, groups and suppliers. Each keeps its name and instance; until their own forms
// are built they show an empty window that Esc closes.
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

BALCORA_REGISTRO(Tfmarcas, fmarcas, "Cadastro de Marcas")
BALCORA_REGISTRO(Tfunidade, funidade, "Cadastro de Unidades")
BALCORA_REGISTRO(Tfsecoes, fsecoes, "Cadastro de Seções")
BALCORA_REGISTRO(Tfsubgru, fsubgru, "Cadastro de Subgrupos")
BALCORA_REGISTRO(Tfgrupos, fgrupos, "Cadastro de Grupos")
BALCORA_REGISTRO(Tforneced, forneced, "Cadastro de Fornecedores")

#undef BALCORA_REGISTRO
