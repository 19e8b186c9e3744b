// What `mor://changed` and `changes_since` carry.

export type ChangeOp = "created" | "updated" | "deleted";

export interface ChangeEnd {
  entity: string;
  id: string;
  context_id: string | null;
}

export interface ChangeEvent {
  entity: string;
  op: ChangeOp;
  id: string | null;
  context_id: string | null;
  parent_id: string | null;
  ends: ChangeEnd[];
}

export interface ChangeBatch {
  seq: number;
  first_seq: number;
  events: ChangeEvent[];
  overflow: boolean;
}
