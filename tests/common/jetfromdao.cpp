// Reads a database through the layer's own classes into the Jet writer's tables.
#include "jetfromdao.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "com/com.h"
#include "dao/dao.h"

namespace jetwriter {

namespace {

Type TypeOf(short daoType) {
  switch (daoType) {
    case dbByte: return Type::Byte;
    case dbInteger: return Type::Integer;
    case dbLong: return Type::Long;
    case dbCurrency: return Type::Currency;
    case dbDouble: return Type::Double;
    case dbDate: return Type::DateTime;
    case dbText: return Type::Text;
    case dbMemo: return Type::Memo;
    default: throw std::runtime_error("a column type the Jet writer does not write");
  }
}

Value ValueOf(const COleVariant& v, Type type) {
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) return Value::Null();
  COleVariant copy(v);
  switch (type) {
    case Type::Text:
    case Type::Memo:
      copy.ChangeType(VT_BSTR);
      return Value::Str(std::u16string(copy.bstrVal, SysStringLen(copy.bstrVal)));
    case Type::Double:
    case Type::DateTime:
      copy.ChangeType(VT_R8);
      return Value::Real(copy.dblVal);
    case Type::Currency:
      copy.ChangeType(VT_CY);
      return Value::Int(copy.cyVal.int64);
    default:
      copy.ChangeType(VT_I4);
      return Value::Int(copy.lVal);
  }
}

}  // namespace

std::vector<Table> TablesOf(const std::u16string& path, const std::u16string& connect) {
  CDaoDatabase db;
  db.Open(path.c_str(), FALSE, TRUE, connect.c_str());
  std::vector<Table> tables;
  const short count = db.GetTableDefCount();
  for (short i = 0; i < count; ++i) {
    Table t;
    CStringW name = db.GetTableDefName(i);
    t.name = static_cast<LPCWSTR>(name);
    CDaoTableDef def(&db);
    def.Open(name);
    const short fields = def.GetFieldCount();
    for (short f = 0; f < fields; ++f) {
      CDaoFieldInfo info;
      def.GetFieldInfo(f, info);
      Column c;
      c.name = static_cast<LPCWSTR>(info.m_strName);
      c.type = TypeOf(info.m_nType);
      c.size = c.type == Type::Text ? int(info.m_lSize) : 0;
      c.autoNumber = (info.m_lAttributes & dbAutoIncrField) != 0;
      t.columns.push_back(std::move(c));
    }
    def.Close();
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, (u"SELECT * FROM [" + t.name + u"]").c_str());
    while (!rs.IsEOF()) {
      std::vector<Value> row;
      for (short f = 0; f < fields; ++f) row.push_back(ValueOf(rs.GetFieldValue(f), t.columns[size_t(f)].type));
      t.rows.push_back(std::move(row));
      rs.MoveNext();
    }
    rs.Close();
    tables.push_back(std::move(t));
  }
  return tables;
}

std::string Jet4PageModel() {
  std::ifstream in(std::string(NUX_JET_FIXTURES) + "/password_V2003_no-password.mdb", std::ios::binary);
  std::string page(4096, '\0');
  if (!in.read(page.data(), std::streamsize(page.size()))) throw std::runtime_error("the Jet 4 fixture is missing");
  return page;
}

bool CopyToJet(const std::u16string& from, const std::u16string& connect, const std::string& to,
               const std::u16string& password) {
  try {
    const std::string bytes = WriteJet4(TablesOf(from, connect), Jet4PageModel(), password);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
  } catch (CException* e) {
    e->Delete();
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace jetwriter
