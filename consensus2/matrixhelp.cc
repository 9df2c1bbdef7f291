// Matrix helpers: plain matrix reading and gap-fraction rescaling.
#include "matrixhelp.h"

#include <cmath>
#include <string>

#include "../tools2/StringTools.h"

Vec<Vec<double>> readPlainMatrix(std::istream& is) {
    Vec<Vec<double>> rows;
    std::vector<std::string_view> tokens;
    while (is.good()) {
        const std::string line = getLine(is);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        getWords(line, tokens);
        if (tokens.empty()) {
            continue;
        }
        Vec<double> row;
        row.reserve(tokens.size());
        for (std::string_view token : tokens) {
            row.push_back(stodWord(token));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void gapFracRescale(Vec<Vec<double>>& matrix, const SequenceAlignment& ali, double alpha) {
    if (ali.size() == 0) {
        return;
    }
    const unsigned int length = ali.getLength();
    const double rows = static_cast<double>(ali.size());
    for (unsigned int i = 0; i < length; ++i) {
        const std::string columnI = ali.getColumn(i);
        for (unsigned int j = i + 1; j < length; ++j) {
            const std::string columnJ = ali.getColumn(j);
            unsigned int gapCount = 0;
            for (std::size_t k = 0; k < columnI.size(); ++k) {
                if (columnI[k] == GAP_CHAR || columnJ[k] == GAP_CHAR) {
                    ++gapCount;
                }
            }
            const double charFrac = (rows - gapCount) / rows;
            const double factor = std::pow(charFrac, alpha);
            matrix[i][j] *= factor;
            matrix[j][i] *= factor;
        }
    }
}
