#ifndef CORELIB___VORN_MATRIX__HPP
#define CORELIB___VORN_MATRIX__HPP

/// @file vorn_matrix.hpp
/// A rows-by-columns matrix kept row after row in one contiguous array.

#include <cstddef>
#include <vector>

namespace vorn {

template <class T>
class CVornMatrix
{
public:
    typedef std::vector<T> TData;
    typedef typename TData::size_type size_type;

    CVornMatrix(void) : m_Rows(0), m_Cols(0) {}
    CVornMatrix(size_type rows, size_type cols, T fill = T())
        : m_Rows(rows), m_Cols(cols), m_Data(rows * cols, fill) {}

    /// Keeps the cells that stay inside; new cells take the fill value.
    void Resize(size_type rows, size_type cols, T fill = T())
    {
        if (cols == m_Cols) {
            m_Data.resize(rows * cols, fill);
        } else {
            TData data(rows * cols, fill);
            for (size_type r = 0;  r < rows && r < m_Rows;  ++r) {
                for (size_type c = 0;  c < cols && c < m_Cols;  ++c) {
                    data[r * cols + c] = m_Data[r * m_Cols + c];
                }
            }
            m_Data.swap(data);
        }
        m_Rows = rows;
        m_Cols = cols;
    }
    void Clear(void) { m_Data.clear(); m_Rows = m_Cols = 0; }

    size_type GetRows(void) const { return m_Rows; }
    size_type GetCols(void) const { return m_Cols; }
    const TData& GetData(void) const { return m_Data; }
    TData& SetData(void) { return m_Data; }

    const T& operator()(size_type row, size_type col) const { return m_Data[row * m_Cols + col]; }
    T& operator()(size_type row, size_type col) { return m_Data[row * m_Cols + col]; }

private:
    size_type m_Rows;
    size_type m_Cols;
    TData     m_Data;
};

} // namespace vorn

#endif
