// The drawn rows of a windowed list cut into runs of one group each, in order, so the rows of a
// group sit inside one element and the document order stays the list's order.

export interface RowRun<R> {
  group: string | undefined;
  rows: R[];
}

export function rowRuns<R>(rows: readonly R[], groupOf: (row: R) => string | undefined): RowRun<R>[] {
  const runs: RowRun<R>[] = [];
  for (const row of rows) {
    const group = groupOf(row);
    const last = runs.at(-1);
    if (last && last.group === group) last.rows.push(row);
    else runs.push({ group, rows: [row] });
  }
  return runs;
}
