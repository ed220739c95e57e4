#pragma once

#include "core/dataset.h"
#include "platform/relatorio/relatorio.h"

// The rows of an open query as the page reports read them: the rows are copied when the
// report is made, amounts as fixed-point ten-thousandths.
class FonteDataset : public relatorio::FonteDados
{
public:
    explicit FonteDataset(Dataset &dados);
    int linhas() const override { return int(m_linhas.size()); }
    QString texto(int linha, const QString &campo) const override;
    std::optional<qint64> numero(int linha, const QString &campo) const override;

private:
    int indice(const QString &campo) const;
    QStringList m_campos;
    std::vector<std::vector<Campo>> m_linhas;
};

// The page header of the store (name, address, phones, page, time and full date) that the
// till's listings share, over geral->clientlojas.
relatorio::Banda cabecalholoja();
