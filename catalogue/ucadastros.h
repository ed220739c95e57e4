#pragma once

// The registries the product form opens from its "+" labels: groups, suppliers, sections,
// subgroups, brands and units, one unit each.
#include "uforneced.h"
#include "ugrupos.h"
#include "umarcas.h"
#include "usecoes.h"
#include "usubgru.h"
#include "uunidade.h"
