// Edits a created database through Jackcess as an Access user would: adds, updates and deletes
// rows of table People (Id long primary key, Name text, Score double, Note memo) and adds an
// index on Score. Used by access_form_test.cc; compiled there at test time.
//   java EditCreated FILE
import com.healthmarketscience.jackcess.Cursor;
import com.healthmarketscience.jackcess.CursorBuilder;
import com.healthmarketscience.jackcess.Database;
import com.healthmarketscience.jackcess.DatabaseBuilder;
import com.healthmarketscience.jackcess.IndexBuilder;
import com.healthmarketscience.jackcess.Row;
import com.healthmarketscience.jackcess.Table;
import java.io.File;
import java.util.Collections;

public class EditCreated {
  public static void main(String[] args) throws Exception {
    try (Database db = new DatabaseBuilder(new File(args[0])).open()) {
      Table people = db.getTable("People");
      for (int i = 0; i < 300; ++i) {
        people.addRow(1000000 + i, "Added ë " + i, i * 0.25, i % 2 == 0 ? null : "note " + i);
      }
      Row five = CursorBuilder.findRowByPrimaryKey(people, 5);
      five.put("Name", "Renamed Ünïcode");
      five.put("Note", "x".repeat(5000));
      people.updateRow(five);
      Cursor cursor = CursorBuilder.createCursor(people);
      int seen = 0;
      for (Row row : cursor) {
        if (((Integer) row.get("Id")) % 10 == 3) cursor.deleteCurrentRow();
        if (++seen == 2000) break;
      }
      new IndexBuilder("ByScore").addColumns("Score").addToTable(people);
    }
  }
}
