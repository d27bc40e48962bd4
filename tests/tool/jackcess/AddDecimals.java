// Adds table Amounts to a database through Jackcess, as Access would index decimals in a Jet 4
// file: Id long, Price decimal(18,4) with an ascending index, Whole decimal(28,0) with a
// descending one; 600 rows of both signs, zero and Null, enough for more than one leaf page.
// Used by verify_test.cc; compiled there at test time.
//   java AddDecimals FILE
import com.healthmarketscience.jackcess.ColumnBuilder;
import com.healthmarketscience.jackcess.DataType;
import com.healthmarketscience.jackcess.Database;
import com.healthmarketscience.jackcess.DatabaseBuilder;
import com.healthmarketscience.jackcess.IndexBuilder;
import com.healthmarketscience.jackcess.Table;
import com.healthmarketscience.jackcess.TableBuilder;
import java.io.File;
import java.math.BigDecimal;
import java.math.BigInteger;

public class AddDecimals {
  public static void main(String[] args) throws Exception {
    try (Database db = new DatabaseBuilder(new File(args[0])).open()) {
      Table amounts = new TableBuilder("Amounts")
          .addColumn(new ColumnBuilder("Id", DataType.LONG))
          .addColumn(new ColumnBuilder("Price", DataType.NUMERIC).setPrecision(18).setScale(4))
          .addColumn(new ColumnBuilder("Whole", DataType.NUMERIC).setPrecision(28).setScale(0))
          .addIndex(new IndexBuilder("ByPrice").addColumns("Price"))
          .addIndex(new IndexBuilder("ByWhole").addColumns(false, "Whole"))
          .toTable(db);
      BigInteger step = BigInteger.valueOf(1000000007L).pow(2);
      for (int i = 0; i < 600; ++i) {
        BigDecimal price = i % 7 == 3 ? null : BigDecimal.valueOf((i - 300) * 12345L, 4);
        BigInteger whole = step.multiply(BigInteger.valueOf(i));
        if (i % 2 == 1) whole = whole.negate();
        amounts.addRow(i, price, i % 11 == 5 ? null : new BigDecimal(whole));
      }
    }
  }
}
