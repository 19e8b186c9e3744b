import { useEffect, useState } from "react";
import { rejectionText, watchVault, type VaultInfo, type VaultView } from "./vaultInfo";

const kFacts: ReadonlyArray<[keyof VaultInfo, string]> = [
  ["path", "Vault folder"],
  ["schema_version", "Schema version"],
  ["contexts", "Contexts"],
  ["captures", "Captures"],
  ["entries", "Thoughts"],
  ["checkpoints", "Checkpoints"],
  ["revisions", "Revisions"],
];

function VaultFacts({ info }: { info: VaultInfo }) {
  return (
    <dl className="vault-facts">
      {kFacts.map(([key, label]) => (
        <div key={key} className="vault-fact">
          <dt>{label}</dt>
          <dd data-fact={key}>{String(info[key])}</dd>
        </div>
      ))}
    </dl>
  );
}

export function App() {
  const [view, setView] = useState<VaultView>({ state: "loading" });
  useEffect(() => watchVault(setView), []);

  return (
    <main style={{ padding: "2rem" }}>
      <h1>Moraine</h1>
      {view.state === "loading" && <p data-vault="loading">Opening the vault…</p>}
      {view.state === "failed" && <p data-vault="failed">{rejectionText(view.rejection)}</p>}
      {view.state === "ready" && <VaultFacts info={view.info} />}
    </main>
  );
}
