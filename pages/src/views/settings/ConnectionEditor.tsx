// One AI connection: its name, address, key, model and model size, with the question asked
// before plain http to another device, and its removal.
import { useState } from "react";
import { Button, Input } from "../../frame/controls";
import { CommandClient } from "../../frame/commands/commandClient";
import { errorText, toast } from "../../frame/ui/toast";
import type { ConnectionView, ModelInfo, ProviderView } from "../contextAi";
import { describeReach, editorFlags, parseTokenCount, pickModel, tokenText, type ApplyChange } from "./aiSettingsModel";

export interface ConnectionEditorProps {
  view: ConnectionView;
  provider: ProviderView | undefined;
  apply: ApplyChange;
}

interface Prompt {
  what: "address" | "key";
  why: string;
}

const kRow = "grid grid-cols-[7rem_1fr] items-center gap-2 text-[13px]";

export function ConnectionEditor({ view, provider, apply }: ConnectionEditorProps) {
  const [name, setName] = useState(view.name);
  const [address, setAddress] = useState(view.address);
  const [model, setModel] = useState(view.model);
  const [size, setSize] = useState(view.context_tokens === null ? "" : tokenText(view.context_tokens));
  const [maxOutput, setMaxOutput] = useState<number | null>(view.max_output);
  const [models, setModels] = useState<ModelInfo[] | null>(null);
  const [listing, setListing] = useState(false);
  const [keyText, setKeyText] = useState("");
  const [replacing, setReplacing] = useState(false);
  const [asking, setAsking] = useState(false);
  const [prompt, setPrompt] = useState<Prompt | null>(null);

  const flags = editorFlags(view, provider, { name, address, model, size, maxOutput });
  const editable = provider?.editable_address === true;
  const keyShown = view.key !== null && !replacing && !flags.keyElsewhere;

  const choose = (m: ModelInfo) => {
    setModel(m.id);
    setSize(m.context_tokens === null ? "" : tokenText(m.context_tokens));
    setMaxOutput(m.max_output);
  };

  const listModels = async () => {
    setListing(true);
    let listed: ModelInfo[];
    try {
      listed = (await CommandClient.ai.models(view.id)) as ModelInfo[];
    } catch (error) {
      toast.error(errorText(error));
      return;
    } finally {
      setListing(false);
    }
    setModels(listed);
    const picked = pickModel(listed, model.trim());
    if (picked) choose(picked);
    if (listed.length === 0) toast.info("The provider listed no models");
  };

  const save = (confirm: boolean) => {
    const tokens = parseTokenCount(size);
    if (tokens !== null && Number.isNaN(tokens)) {
      toast.error("A context size is a whole number of tokens");
      return;
    }
    setPrompt(null);
    void apply(
      () =>
        CommandClient.ai.saveConnection({
          id: view.id,
          kind: view.kind,
          name,
          ...(editable ? { address: address.trim() } : {}),
          confirm_unencrypted_network: confirm,
          model: model.trim(),
          context_tokens: tokens,
          max_output: maxOutput,
        }),
      (why) => setPrompt({ what: "address", why }),
    );
  };

  const saveKey = async (confirm: boolean) => {
    if (keyText.trim() === "") return;
    setPrompt(null);
    const done = await apply(
      () => CommandClient.ai.setKey(view.id, keyText, confirm),
      (why) => setPrompt({ what: "key", why }),
    );
    if (!done) return;
    setKeyText("");
    setReplacing(false);
    toast.info("Key saved");
  };

  const listedIds = models?.map((m) => m.id) ?? [];
  return (
    <div className="space-y-2 rounded-md border border-border p-3" data-connection={view.id}>
      <label className={kRow}>
        <span className="text-muted-foreground">Name</span>
        <Input aria-label="Connection name" value={name} onChange={(e) => setName(e.currentTarget.value)} />
      </label>
      {editable && (
        <label className={kRow}>
          <span className="text-muted-foreground">Address</span>
          <Input
            aria-label="Server address"
            placeholder="http://localhost:8080/v1"
            spellCheck={false}
            value={address}
            onChange={(e) => {
              setAddress(e.currentTarget.value);
              setPrompt(null);
            }}
          />
        </label>
      )}
      <ProviderLine view={view} provider={provider} />
      <div className={kRow}>
        <span className="text-muted-foreground">Key</span>
        {keyShown ? (
          <div className="flex items-center gap-2">
            <span>Saved. Sent only to this address.</span>
            <Button size="sm" variant="ghost" onClick={() => setReplacing(true)}>
              Replace
            </Button>
            <Button size="sm" variant="ghost" onClick={() => void apply(() => CommandClient.ai.removeKey(view.id))}>
              Remove key
            </Button>
          </div>
        ) : provider ? (
          <form
            className="flex items-center gap-2"
            onSubmit={(e) => {
              e.preventDefault();
              void saveKey(false);
            }}
          >
            <Input
              type="password"
              aria-label="API key"
              autoComplete="off"
              spellCheck={false}
              placeholder={provider.needs_key ? "Paste an API key" : "Only if the server asks for one"}
              disabled={!flags.usable}
              value={keyText}
              onChange={(e) => {
                setKeyText(e.currentTarget.value);
                setPrompt(null);
              }}
            />
            <Button size="sm" type="submit" disabled={keyText.trim() === "" || !flags.usable}>
              Save key
            </Button>
            {replacing && (
              <Button
                size="sm"
                variant="ghost"
                onClick={() => {
                  setKeyText("");
                  setReplacing(false);
                }}
              >
                Cancel
              </Button>
            )}
          </form>
        ) : (
          <span>{view.key ? "Saved." : "None."}</span>
        )}
      </div>
      {flags.keyElsewhere && view.key && (
        <p className="text-[12.5px] text-warn">
          The saved key was entered for {view.key.endpoint}. Enter it again to use it here.
        </p>
      )}
      {view.key_error !== null && <p className="text-[12.5px] text-danger">{view.key_error}</p>}
      {provider && (
        <div className={kRow}>
          <span className="text-muted-foreground">Model</span>
          <div className="flex items-center gap-2">
            {models && models.length > 0 ? (
              <select
                aria-label="Model"
                className="h-9 w-full rounded-md border border-input bg-surface px-2 text-[13.5px]"
                value={model}
                onChange={(e) => {
                  const m = models.find((x) => x.id === e.currentTarget.value);
                  if (m) choose(m);
                }}
              >
                {!listedIds.includes(model) && <option value={model}>{model === "" ? "Choose a model" : model}</option>}
                {models.map((m) => (
                  <option key={m.id} value={m.id}>
                    {m.name === m.id ? m.id : `${m.name} (${m.id})`}
                  </option>
                ))}
              </select>
            ) : (
              <Input
                aria-label="Model"
                placeholder="Model id"
                value={model}
                onChange={(e) => {
                  setModel(e.currentTarget.value);
                  setSize("");
                  setMaxOutput(null);
                }}
              />
            )}
            {flags.canListModels && (
              <Button
                size="sm"
                disabled={listing}
                title="Asks the provider which models your key can use. No notes are sent."
                onClick={() => void listModels()}
              >
                {listing ? "Listing…" : "List models"}
              </Button>
            )}
          </div>
        </div>
      )}
      {provider && (
        <label className={kRow}>
          <span className="text-muted-foreground">Model size</span>
          <Input
            inputMode="numeric"
            aria-label="Model size in tokens"
            placeholder={`Unknown: taken as ${tokenText(provider.assumed_context)} tokens`}
            value={size}
            onChange={(e) => setSize(e.currentTarget.value)}
          />
        </label>
      )}
      {prompt && (
        <div role="alert" className="space-y-2 rounded-md border border-warn/40 bg-warn/5 p-2 text-[12.5px]">
          <p className="text-warn">{prompt.why}</p>
          <p className="text-muted-foreground">A context still needs your permission before its notes go there.</p>
          <div className="flex gap-2">
            <Button size="sm" variant="ghost" onClick={() => setPrompt(null)}>
              Cancel
            </Button>
            {prompt.what === "address" ? (
              <Button size="sm" onClick={() => save(true)}>
                Use it unencrypted
              </Button>
            ) : (
              <Button size="sm" onClick={() => void saveKey(true)}>
                Send the key unencrypted
              </Button>
            )}
          </div>
        </div>
      )}
      <div className="flex justify-end gap-2 pt-1">
        {asking ? (
          <>
            <span className="mr-auto self-center text-[12.5px]">Delete this connection and its key?</span>
            <Button size="sm" variant="ghost" onClick={() => setAsking(false)}>
              Keep
            </Button>
            <Button size="sm" variant="danger" onClick={() => void apply(() => CommandClient.ai.deleteConnection(view.id))}>
              Delete
            </Button>
          </>
        ) : (
          <>
            <Button size="sm" variant="ghost" onClick={() => setAsking(true)}>
              Delete…
            </Button>
            {provider && (
              <Button size="sm" variant="default" disabled={!flags.changed} onClick={() => save(false)}>
                Save
              </Button>
            )}
          </>
        )}
      </div>
    </div>
  );
}

function ProviderLine({ view, provider }: { view: ConnectionView; provider: ProviderView | undefined }) {
  if (!provider)
    return <p className="text-[12.5px] text-warn">This version cannot use a “{view.kind}” connection.</p>;
  return (
    <div className="text-[12.5px]">
      {view.reach ? (
        <>
          <p>
            {provider.name} · <span className="select-text font-mono">{view.endpoint}</span>
          </p>
          <p className="text-muted-foreground">
            {describeReach(view.reach, view.endpoint)}
            {view.reach === "local_network" && view.endpoint.startsWith("http://") ? " Not encrypted." : ""}
          </p>
        </>
      ) : (
        <p>{provider.name}</p>
      )}
      {view.problem !== null && <p className="text-warn">{view.problem}</p>}
    </div>
  );
}
