// A read shown beside the notebook only while it answers: read again when the knowledge stamp
// (or a given key) moves, a late answer dropped, a failure hiding it.
import { useEffect, useState } from "react";
import { useDataStore } from "../../frame/store/dataStore";

export function useHiddenOnFailure<T>(load: () => Promise<T>, key: string): T | null {
  const stamp = useDataStore((s) => s.stamps.knowledge);
  const [answer, setAnswer] = useState<{ key: string; value: T } | null>(null);
  useEffect(() => {
    let current = true;
    load().then(
      (value) => current && setAnswer({ key, value }),
      () => current && setAnswer(null),
    );
    return () => {
      current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `load` is made afresh on every render; the key says what it reads.
  }, [key, stamp]);
  return answer !== null && answer.key === key ? answer.value : null;
}
